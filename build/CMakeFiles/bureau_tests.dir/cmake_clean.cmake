file(REMOVE_RECURSE
  "CMakeFiles/bureau_tests.dir/tests/apps/layout_driver_test.cpp.o"
  "CMakeFiles/bureau_tests.dir/tests/apps/layout_driver_test.cpp.o.d"
  "CMakeFiles/bureau_tests.dir/tests/editor/formats_test.cpp.o"
  "CMakeFiles/bureau_tests.dir/tests/editor/formats_test.cpp.o.d"
  "CMakeFiles/bureau_tests.dir/tests/editor/layout_test.cpp.o"
  "CMakeFiles/bureau_tests.dir/tests/editor/layout_test.cpp.o.d"
  "CMakeFiles/bureau_tests.dir/tests/host/params_test.cpp.o"
  "CMakeFiles/bureau_tests.dir/tests/host/params_test.cpp.o.d"
  "bureau_tests"
  "bureau_tests.pdb"
  "bureau_tests[1]_tests.cmake"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/bureau_tests.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
