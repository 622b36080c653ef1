
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt/editor-layout/tests/apps/layout_driver_test.cpp" "CMakeFiles/bureau_tests.dir/tests/apps/layout_driver_test.cpp.o" "gcc" "CMakeFiles/bureau_tests.dir/tests/apps/layout_driver_test.cpp.o.d"
  "/work/wt/editor-layout/tests/editor/formats_test.cpp" "CMakeFiles/bureau_tests.dir/tests/editor/formats_test.cpp.o" "gcc" "CMakeFiles/bureau_tests.dir/tests/editor/formats_test.cpp.o.d"
  "/work/wt/editor-layout/tests/editor/layout_test.cpp" "CMakeFiles/bureau_tests.dir/tests/editor/layout_test.cpp.o" "gcc" "CMakeFiles/bureau_tests.dir/tests/editor/layout_test.cpp.o.d"
  "/work/wt/editor-layout/tests/host/params_test.cpp" "CMakeFiles/bureau_tests.dir/tests/host/params_test.cpp.o" "gcc" "CMakeFiles/bureau_tests.dir/tests/host/params_test.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/wt/editor-layout/build/CMakeFiles/bureau_app.dir/DependInfo.cmake"
  "/work/wt/editor-layout/build/CMakeFiles/bureau_core.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
