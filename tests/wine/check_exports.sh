#!/bin/sh
# Compares the export table of a rastrum.dll with the expected names: exactly
# those, undecorated (no @N suffix, no C++ mangling).
# usage: check_exports.sh OBJDUMP DLL EXPECTED_LIST
set -eu
actual=$("$1" -p "$2" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort)
expected=$(grep -v '^#' "$3" | sort)
if [ "$actual" != "$expected" ]; then
  echo "exports differ (< actual, > expected):"
  printf '%s\n' "$actual" >/tmp/rastrum-exports-actual.$$
  printf '%s\n' "$expected" | diff /tmp/rastrum-exports-actual.$$ - || true
  rm -f /tmp/rastrum-exports-actual.$$
  exit 1
fi
echo "$(printf '%s\n' "$actual" | wc -l) exports, all undecorated"
