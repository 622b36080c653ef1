file(REMOVE_RECURSE
  "CMakeFiles/bureau_app.dir/apps/bureau/arguments.cpp.o"
  "CMakeFiles/bureau_app.dir/apps/bureau/arguments.cpp.o.d"
  "CMakeFiles/bureau_app.dir/apps/bureau/cli.cpp.o"
  "CMakeFiles/bureau_app.dir/apps/bureau/cli.cpp.o.d"
  "CMakeFiles/bureau_app.dir/apps/bureau/cp437.cpp.o"
  "CMakeFiles/bureau_app.dir/apps/bureau/cp437.cpp.o.d"
  "CMakeFiles/bureau_app.dir/apps/bureau/layout_driver.cpp.o"
  "CMakeFiles/bureau_app.dir/apps/bureau/layout_driver.cpp.o.d"
  "CMakeFiles/bureau_app.dir/apps/bureau/lua_host.cpp.o"
  "CMakeFiles/bureau_app.dir/apps/bureau/lua_host.cpp.o.d"
  "libbureau_app.a"
  "libbureau_app.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/bureau_app.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
