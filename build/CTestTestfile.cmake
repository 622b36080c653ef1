# CMake generated Testfile for 
# Source directory: /work/wt/editor-layout
# Build directory: /work/wt/editor-layout/build
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/editor-layout/build/bureau_tests[1]_include.cmake")
