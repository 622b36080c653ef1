
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt/screen/apps/bureau/arguments.cpp" "CMakeFiles/bureau_app.dir/apps/bureau/arguments.cpp.o" "gcc" "CMakeFiles/bureau_app.dir/apps/bureau/arguments.cpp.o.d"
  "/work/wt/screen/apps/bureau/cli.cpp" "CMakeFiles/bureau_app.dir/apps/bureau/cli.cpp.o" "gcc" "CMakeFiles/bureau_app.dir/apps/bureau/cli.cpp.o.d"
  "/work/wt/screen/apps/bureau/cp437.cpp" "CMakeFiles/bureau_app.dir/apps/bureau/cp437.cpp.o" "gcc" "CMakeFiles/bureau_app.dir/apps/bureau/cp437.cpp.o.d"
  "/work/wt/screen/apps/bureau/lua_host.cpp" "CMakeFiles/bureau_app.dir/apps/bureau/lua_host.cpp.o" "gcc" "CMakeFiles/bureau_app.dir/apps/bureau/lua_host.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/wt/screen/build/CMakeFiles/bureau_core.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
