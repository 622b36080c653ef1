# Empty dependencies file for bureau_app.
# This may be replaced when dependencies are built.
