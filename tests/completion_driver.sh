# shellcheck shell=bash
# Shared by the completion tests: drives a bash completion as bash drives
# it (COMP_WORDS and COMP_CWORD set, the function that `complete -p`
# names called) and compares COMPREPLY, sorted, with what it must offer.

fail() { echo "FAIL: $*" >&2; exit 1; }

# enter_scratch COMPLETION_FILE: remembers the file by its full path, since
# the cases run in a fresh directory (removed on exit) that holds their
# files.
enter_scratch()
{
    completion=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    cd "$scratch" || exit
}

# complete_line PROGRAM LINE: the sorted offers for LINE, its last word
# completed (a trailing blank starts an empty word).
complete_line()
{
    bash --norc --noprofile -c '
        set -u
        source "$1"
        registered=$(complete -p "$2")
        func=${registered#*-F }
        func=${func%% *}
        read -ra COMP_WORDS <<<"$3"
        [[ $3 == *" " ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE=$3 COMP_POINT=${#3}
        "$func" "$2" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd " " -
    ' bash "$completion" "$1" "$2"
}

# expect_offers PROGRAM REGISTRATION CASE...: the completion registers
# itself as REGISTRATION, and for each case, "command line|expected offers
# sorted and separated by blanks", offers just those.
expect_offers()
{
    local program=$1 registration=$2 registered case line expected actual failures=0
    shift 2
    registered=$(bash --norc --noprofile -c 'source "$1" && complete -p "$2"' bash "$completion" "$program") || true
    [ "$registered" = "$registration" ] || fail "complete -p $program: $registered"
    for case in "$@"; do
        line=${case%%|*} expected=${case#*|}
        actual=$(complete_line "$program" "$line")
        if [ "$actual" != "$expected" ]; then
            echo "FAIL: '$line': offers '$actual', expected '$expected'" >&2
            failures=$((failures + 1))
        fi
    done
    [ "$failures" -eq 0 ] || exit 1
    echo "completion test passed"
}
