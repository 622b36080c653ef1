# Empty dependencies file for bureau_core.
# This may be replaced when dependencies are built.
