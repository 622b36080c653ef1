file(REMOVE_RECURSE
  "libbureau_app.a"
)
