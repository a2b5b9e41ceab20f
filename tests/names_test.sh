#!/usr/bin/env bash
# Every GoogleTest program's test names are short and printable, and every parameter prints
# as a label, never as a dump of raw bytes: these names and values are what ctest and a
# failure show.
set -euo pipefail
limit=120
bad=0
for program in "$@"; do
  list=$("$program" --gtest_list_tests)
  if grep -q 'byte object' <<<"$list"; then
    echo "$(basename "$program"): a parameter prints as raw bytes:"
    grep 'byte object' <<<"$list" | head -3
    bad=1
  fi
  # Suite lines end with "."; test lines are indented, with "# GetParam() = ..." after.
  suite=
  while IFS= read -r line; do
    if [[ "$line" != " "* ]]; then
      suite=${line%% *}
      continue
    fi
    name=$line
    name=${name#  }
    name=${name%%  #*}
    full=$suite$name
    if ((${#full} > limit)) || [[ ! "$full" =~ ^[A-Za-z0-9_./]+$ ]]; then
      echo "$(basename "$program"): name too long or not plain (${#full} characters): $full"
      bad=1
    fi
  done <<<"$list"
done
((bad == 0)) && echo "$# programs: every name short and printable, every parameter a label"
exit $bad
