#!/usr/bin/env bash
# The bash completion of trel, driven as bash drives it: COMP_WORDS and
# COMP_CWORD set, the function that `complete -p trel` names called, and
# COMPREPLY compared (sorted) with what it must offer.
# Usage: completion_test.sh COMPLETION_FILE
set -euo pipefail
completion=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")

fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
touch prod.map prod.fct 'two words.map' other.gdg
mkdir recprop rules

options='-C -D -F -G -K -N -P -R -T -V -a -c -d -e -f -g -h -i -n -o -p -r -t -v -w -x -y'
# command line (the last word is completed; a trailing blank starts an
# empty word) | expected offers, sorted, separated by blanks
cases=(
    'trel |--help --version '"$options"
    'trel -|--help --version '"$options"
    'trel --|--help --version'
    'trel --v|--version'
    'trel -i prod.map |'"$options"
    'trel -i prod.map -|'"$options"
    'trel -i prod.map --|'
    'trel -i prod.map -P|-P'
    'trel -i p|prod.fct prod.map'
    'trel -i t|two words.map'
    'trel -o |recprop rules'
    'trel -i prod.map -o r|recprop rules'
    'trel -i prod.map -o p|'
    'trel -o recprop -i p|prod.fct prod.map'
    'trel -i prod.map -V prod.f|prod.fct'
    'trel -i prod.map -v pr|prod.fct prod.map'
    'trel -i prod.map -N o|other.gdg'
    'trel -i prod.map -r prod.fct -R r|recprop rules'
    'trel -i prod.map -t |FS GDG LIB VS'
    'trel -i prod.map -T G|GDG'
    'trel -pt |FS GDG LIB VS'
    'trel -i prod.map -tF |'"$options"      # F is the value of -t
    'trel -i prod.map -d |'
    'trel -d -i p|'                         # -i is the value of -d
    'trel -iprod.map -t V|VS'
    'trel -i prod.map stray -|'
    'trel -- -|'
)

# complete_line LINE: the sorted offers of the completion for LINE.
complete_line()
{
    bash --norc --noprofile -c '
        set -u
        source "$1"
        registered=$(complete -p trel)
        func=${registered#*-F }
        func=${func%% *}
        read -ra COMP_WORDS <<<"$2"
        [[ $2 == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE=$2 COMP_POINT=${#2}
        "$func" trel "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd " " -
    ' bash "$completion" "$1"
}

[ "$(bash --norc --noprofile -c 'source "$1" && complete -p trel' bash "$completion")" = "complete -F _trel trel" ] ||
    fail "complete -p trel: $(bash --norc --noprofile -c 'source "$1"; complete -p trel' bash "$completion" 2>&1)"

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
