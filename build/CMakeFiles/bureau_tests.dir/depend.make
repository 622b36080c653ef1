# Empty dependencies file for bureau_tests.
# This may be replaced when dependencies are built.
