
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt/screen/src/host/call_frame.cpp" "CMakeFiles/bureau_core.dir/src/host/call_frame.cpp.o" "gcc" "CMakeFiles/bureau_core.dir/src/host/call_frame.cpp.o.d"
  "/work/wt/screen/src/host/files.cpp" "CMakeFiles/bureau_core.dir/src/host/files.cpp.o" "gcc" "CMakeFiles/bureau_core.dir/src/host/files.cpp.o.d"
  "/work/wt/screen/src/host/function_table.cpp" "CMakeFiles/bureau_core.dir/src/host/function_table.cpp.o" "gcc" "CMakeFiles/bureau_core.dir/src/host/function_table.cpp.o.d"
  "/work/wt/screen/src/host/memory.cpp" "CMakeFiles/bureau_core.dir/src/host/memory.cpp.o" "gcc" "CMakeFiles/bureau_core.dir/src/host/memory.cpp.o.d"
  "/work/wt/screen/src/host/params.cpp" "CMakeFiles/bureau_core.dir/src/host/params.cpp.o" "gcc" "CMakeFiles/bureau_core.dir/src/host/params.cpp.o.d"
  "/work/wt/screen/src/host/terminal.cpp" "CMakeFiles/bureau_core.dir/src/host/terminal.cpp.o" "gcc" "CMakeFiles/bureau_core.dir/src/host/terminal.cpp.o.d"
  "/work/wt/screen/src/host/value.cpp" "CMakeFiles/bureau_core.dir/src/host/value.cpp.o" "gcc" "CMakeFiles/bureau_core.dir/src/host/value.cpp.o.d"
  "/work/wt/screen/src/platform/clock_bios.cpp" "CMakeFiles/bureau_core.dir/src/platform/clock_bios.cpp.o" "gcc" "CMakeFiles/bureau_core.dir/src/platform/clock_bios.cpp.o.d"
  "/work/wt/screen/src/platform/disk_bios.cpp" "CMakeFiles/bureau_core.dir/src/platform/disk_bios.cpp.o" "gcc" "CMakeFiles/bureau_core.dir/src/platform/disk_bios.cpp.o.d"
  "/work/wt/screen/src/platform/interrupts.cpp" "CMakeFiles/bureau_core.dir/src/platform/interrupts.cpp.o" "gcc" "CMakeFiles/bureau_core.dir/src/platform/interrupts.cpp.o.d"
  "/work/wt/screen/src/platform/serial_bios.cpp" "CMakeFiles/bureau_core.dir/src/platform/serial_bios.cpp.o" "gcc" "CMakeFiles/bureau_core.dir/src/platform/serial_bios.cpp.o.d"
  "/work/wt/screen/src/platform/text_screen.cpp" "CMakeFiles/bureau_core.dir/src/platform/text_screen.cpp.o" "gcc" "CMakeFiles/bureau_core.dir/src/platform/text_screen.cpp.o.d"
  "/work/wt/screen/src/platform/video_bios.cpp" "CMakeFiles/bureau_core.dir/src/platform/video_bios.cpp.o" "gcc" "CMakeFiles/bureau_core.dir/src/platform/video_bios.cpp.o.d"
  "/work/wt/screen/src/screen/region_file.cpp" "CMakeFiles/bureau_core.dir/src/screen/region_file.cpp.o" "gcc" "CMakeFiles/bureau_core.dir/src/screen/region_file.cpp.o.d"
  "/work/wt/screen/src/screen/window_stack.cpp" "CMakeFiles/bureau_core.dir/src/screen/window_stack.cpp.o" "gcc" "CMakeFiles/bureau_core.dir/src/screen/window_stack.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
