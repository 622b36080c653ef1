file(REMOVE_RECURSE
  "CMakeFiles/bureau.dir/apps/bureau/main.cpp.o"
  "CMakeFiles/bureau.dir/apps/bureau/main.cpp.o.d"
  "bureau"
  "bureau.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/bureau.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
