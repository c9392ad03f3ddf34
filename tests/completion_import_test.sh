#!/usr/bin/env bash
# The bash completion of trel-import, driven as bash drives it: COMP_WORDS
# and COMP_CWORD set, the registered function called, COMPREPLY compared
# (sorted) with what it must offer.
# Usage: completion_import_test.sh COMPLETION_FILE
set -euo pipefail
completion=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")

fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
touch listing.txt deck.jcl

cases=(
    'trel-import |--help --version ceda fct gdg map rec'
    'trel-import g|gdg'
    'trel-import map -|--catalog --from --help --macro --path --version -o -v'
    'trel-import map --from |csd csv deck fct listing names'
    'trel-import map --from l|listing'
    'trel-import map --path |'
    'trel-import map l|listing.txt'
    'trel-import map -o |deck.jcl listing.txt'
)

complete_line()
{
    bash --norc --noprofile -c '
        set -u
        source "$1"
        registered=$(complete -p trel-import)
        func=${registered#*-F }
        func=${func%% *}
        read -ra COMP_WORDS <<<"$2"
        [[ $2 == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE=$2 COMP_POINT=${#2}
        "$func" trel-import "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd " " -
    ' bash "$completion" "$1"
}

[ "$(bash --norc --noprofile -c 'source "$1" && complete -p trel-import' bash "$completion")" = \
    "complete -F _trel_import trel-import" ] || fail "complete -p trel-import"

failures=0
for case in "${cases[@]}"; do
    line=${case%%|*} expected=${case#*|}
    actual=$(complete_line "$line")
    if [ "$actual" != "$expected" ]; then
        echo "FAIL: '$line': offers '$actual', expected '$expected'" >&2
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ] || exit 1
echo "completion test passed"
