# Filled in with the suite's artwork.
