file(REMOVE_RECURSE
  "libbureau_core.a"
)
