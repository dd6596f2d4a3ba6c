#!/bin/sh
# expect_lines.sh REGEX... -- COMMAND ARG...
# Runs the command and fails unless it exits with 0 and each extended regular
# expression matches a whole line of its standard output.
set -u
patterns=""
while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do
  patterns="$patterns$1
"
  shift
done
[ "$#" -gt 1 ] || { echo "usage: expect_lines.sh REGEX... -- COMMAND ARG..." >&2; exit 2; }
shift
output=$("$@")
status=$?
printf '%s\n' "$output"
[ "$status" -eq 0 ] || { echo "exit status $status" >&2; exit 1; }
printf '%s' "$patterns" | while IFS= read -r pattern; do
  printf '%s\n' "$output" | grep -Eqx -- "$pattern" || { echo "no line matches: $pattern" >&2; exit 1; }
done
