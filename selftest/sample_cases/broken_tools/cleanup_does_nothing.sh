#!/bin/sh
# The reference zib (REAL_ZIB), but cleanup-session removes nothing and says nothing.
if [ "$1" = cleanup-session ]; then exit 0; fi
exec "$REAL_ZIB" "$@"
