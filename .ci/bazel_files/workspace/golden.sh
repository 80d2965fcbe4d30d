#!/bin/sh
# The test of this workspace: the suite from the runfiles, with the variables Bazel gives it.
exec "$TEST_SRCDIR/$TEST_WORKSPACE/golden_zib" "$@"
