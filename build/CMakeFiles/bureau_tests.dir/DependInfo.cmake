
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/tests/apps/arguments_test.cpp" "CMakeFiles/bureau_tests.dir/tests/apps/arguments_test.cpp.o" "gcc" "CMakeFiles/bureau_tests.dir/tests/apps/arguments_test.cpp.o.d"
  "/work/main/tests/apps/cli_test.cpp" "CMakeFiles/bureau_tests.dir/tests/apps/cli_test.cpp.o" "gcc" "CMakeFiles/bureau_tests.dir/tests/apps/cli_test.cpp.o.d"
  "/work/main/tests/host/files_test.cpp" "CMakeFiles/bureau_tests.dir/tests/host/files_test.cpp.o" "gcc" "CMakeFiles/bureau_tests.dir/tests/host/files_test.cpp.o.d"
  "/work/main/tests/host/memory_test.cpp" "CMakeFiles/bureau_tests.dir/tests/host/memory_test.cpp.o" "gcc" "CMakeFiles/bureau_tests.dir/tests/host/memory_test.cpp.o.d"
  "/work/main/tests/host/params_test.cpp" "CMakeFiles/bureau_tests.dir/tests/host/params_test.cpp.o" "gcc" "CMakeFiles/bureau_tests.dir/tests/host/params_test.cpp.o.d"
  "/work/main/tests/host/terminal_test.cpp" "CMakeFiles/bureau_tests.dir/tests/host/terminal_test.cpp.o" "gcc" "CMakeFiles/bureau_tests.dir/tests/host/terminal_test.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/main/build/CMakeFiles/bureau_app.dir/DependInfo.cmake"
  "/work/main/build/CMakeFiles/bureau_core.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
