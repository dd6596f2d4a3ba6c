#!/bin/sh
# Compares the export table of a rastrum.dll with the expected names: exactly
# those, undecorated (no @N suffix, no C++ mangling).
# usage: check_exports.sh OBJDUMP DLL EXPECTED_LIST
set -eu
actual=$("$1" -p "$2" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort)
expected=$(grep -v '^#' "$3" | sort)
if [ "$actual" != "$expected" ]; then
  echo "exports differ (< actual, > expected):"
  actualFile=$(mktemp)
  printf '%s\n' "$actual" >"$actualFile"
  printf '%s\n' "$expected" | diff "$actualFile" - || true
  rm -f "$actualFile"
  exit 1
fi
echo "$(printf '%s\n' "$actual" | wc -l) exports, all undecorated"
