#!/bin/sh
# The reference zib (REAL_ZIB), but deliver reads its message and stores an empty one.
if [ "$1" = deliver ]; then
  cat >/dev/null
  exec "$REAL_ZIB" "$@" </dev/null
fi
exec "$REAL_ZIB" "$@"
