# Empty dependencies file for bureau.
# This may be replaced when dependencies are built.
