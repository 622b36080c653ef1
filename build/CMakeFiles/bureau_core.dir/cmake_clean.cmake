file(REMOVE_RECURSE
  "CMakeFiles/bureau_core.dir/src/host/call_frame.cpp.o"
  "CMakeFiles/bureau_core.dir/src/host/call_frame.cpp.o.d"
  "CMakeFiles/bureau_core.dir/src/host/files.cpp.o"
  "CMakeFiles/bureau_core.dir/src/host/files.cpp.o.d"
  "CMakeFiles/bureau_core.dir/src/host/function_table.cpp.o"
  "CMakeFiles/bureau_core.dir/src/host/function_table.cpp.o.d"
  "CMakeFiles/bureau_core.dir/src/host/memory.cpp.o"
  "CMakeFiles/bureau_core.dir/src/host/memory.cpp.o.d"
  "CMakeFiles/bureau_core.dir/src/host/params.cpp.o"
  "CMakeFiles/bureau_core.dir/src/host/params.cpp.o.d"
  "CMakeFiles/bureau_core.dir/src/host/terminal.cpp.o"
  "CMakeFiles/bureau_core.dir/src/host/terminal.cpp.o.d"
  "CMakeFiles/bureau_core.dir/src/host/value.cpp.o"
  "CMakeFiles/bureau_core.dir/src/host/value.cpp.o.d"
  "CMakeFiles/bureau_core.dir/src/platform/clock_bios.cpp.o"
  "CMakeFiles/bureau_core.dir/src/platform/clock_bios.cpp.o.d"
  "CMakeFiles/bureau_core.dir/src/platform/disk_bios.cpp.o"
  "CMakeFiles/bureau_core.dir/src/platform/disk_bios.cpp.o.d"
  "CMakeFiles/bureau_core.dir/src/platform/interrupts.cpp.o"
  "CMakeFiles/bureau_core.dir/src/platform/interrupts.cpp.o.d"
  "CMakeFiles/bureau_core.dir/src/platform/serial_bios.cpp.o"
  "CMakeFiles/bureau_core.dir/src/platform/serial_bios.cpp.o.d"
  "CMakeFiles/bureau_core.dir/src/platform/text_screen.cpp.o"
  "CMakeFiles/bureau_core.dir/src/platform/text_screen.cpp.o.d"
  "CMakeFiles/bureau_core.dir/src/platform/video_bios.cpp.o"
  "CMakeFiles/bureau_core.dir/src/platform/video_bios.cpp.o.d"
  "CMakeFiles/bureau_core.dir/src/screen/region_file.cpp.o"
  "CMakeFiles/bureau_core.dir/src/screen/region_file.cpp.o.d"
  "CMakeFiles/bureau_core.dir/src/screen/window_stack.cpp.o"
  "CMakeFiles/bureau_core.dir/src/screen/window_stack.cpp.o.d"
  "libbureau_core.a"
  "libbureau_core.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/bureau_core.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
