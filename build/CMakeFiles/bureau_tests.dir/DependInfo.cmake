
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt/screen/tests/host/params_test.cpp" "CMakeFiles/bureau_tests.dir/tests/host/params_test.cpp.o" "gcc" "CMakeFiles/bureau_tests.dir/tests/host/params_test.cpp.o.d"
  "/work/wt/screen/tests/platform/clock_bios_test.cpp" "CMakeFiles/bureau_tests.dir/tests/platform/clock_bios_test.cpp.o" "gcc" "CMakeFiles/bureau_tests.dir/tests/platform/clock_bios_test.cpp.o.d"
  "/work/wt/screen/tests/screen/region_file_test.cpp" "CMakeFiles/bureau_tests.dir/tests/screen/region_file_test.cpp.o" "gcc" "CMakeFiles/bureau_tests.dir/tests/screen/region_file_test.cpp.o.d"
  "/work/wt/screen/tests/screen/window_stack_test.cpp" "CMakeFiles/bureau_tests.dir/tests/screen/window_stack_test.cpp.o" "gcc" "CMakeFiles/bureau_tests.dir/tests/screen/window_stack_test.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/wt/screen/build/CMakeFiles/bureau_app.dir/DependInfo.cmake"
  "/work/wt/screen/build/CMakeFiles/bureau_core.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
