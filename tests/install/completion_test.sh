#!/usr/bin/env bash
# The installed bash completion of gzp offers the commands, each command's options as its
# help lists them, and the level names.
#   completion_test.sh COMPLETION_FILE BIN_DIR
set -uo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
[[ -f /usr/share/bash-completion/bash_completion ]] || fail "bash-completion is not installed"
# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion
# shellcheck disable=SC1090
source "$1"
PATH=$2:$PATH

# offers "WORD..." WANT...: completing the line of WORDs (the last one being typed)
# offers every WANT.
offers() {
  read -r -a COMP_WORDS <<<"$1"
  [[ "$1" == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$1
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _gzp gzp "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]:-}"
  shift
  local want offered
  for want in "$@"; do
    for offered in "${COMPREPLY[@]}"; do [[ "$offered" == "$want" ]] && continue 2; done
    fail "completing \"${COMP_LINE}\" offers ${COMPREPLY[*]:-nothing}, not $want"
  done
}

offers "gzp " list new add delete extract verify --help --version
offers "gzp ex" extract
offers "gzp add -" --level --jobs --verbose --help --
offers "gzp add --level " best medium fast none
offers "gzp extract -" --overwrite -C --verbose --help
offers "gzp list -" --tsv --help
offers "gzp new --" --force
offers "gzp add --" --replace --verbose

# Sourcing the file registers the function for gzp.
[[ "$(complete -p gzp)" == "complete -F _gzp gzp" ]] || fail "complete -p gzp: $(complete -p gzp)"

# Entry names of the archive on the line, where names go.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || fail "no work folder"
printf a >tex.tga
printf b >talk.wav
printf c >"two words.txt"
gzp new a.gzp && gzp add a.gzp tex.tga talk.wav "two words.txt" || fail "cannot make the archive"
offers "gzp delete a.gzp t" tex.tga talk.wav
offers "gzp delete a.gzp tw" 'two\ words.txt'
offers "gzp extract -C out a.gzp -- te" tex.tga
offers "gzp extract a.gzp -- " tex.tga talk.wav 'two\ words.txt'
offers "gzp list a" a.gzp
echo "completion: all checks passed"
