# CMake generated Testfile for 
# Source directory: /work/wt/screen
# Build directory: /work/wt/screen/build
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/screen/build/bureau_tests[1]_include.cmake")
