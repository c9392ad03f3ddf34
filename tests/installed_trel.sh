# Shared by the install and package tests: runs an installed trel and checks
# that it prints the full usage and finds its catalog.

fail() { echo "FAIL: $*" >&2; exit 1; }

full_usage()
{
    printf '\nFM0009(I) Usage:\n\n'
    printf 'To make changes to entries:\n'
    printf 'trel [-c catalog] [-d DSN] [-D DSN] [-f filename] [-F filename]\n'
    printf '\t[-g n] [-G n] -i File_Map1 [-o File_Map2] [-n|-p|-P]\n'
    printf '\t[-t type] [-T type]\n\n'
    printf 'To erase entries:\n'
    printf 'trel [-c catalog] [-d DSN] -e [-f filename] [-g n] -i File_Map1\n'
    printf '\t[-o File_Map2] [-p] [-t type]\n\n'
    printf 'To make changes using a VSAM table:\n'
    printf 'trel -i File_Map1 [-o File_Map2] [-p|-P]\n'
    printf '\t{-V VSAM_Table | -v VSAM_Table}\n\n'
    printf 'To make changes using a GDG table:\n'
    printf 'trel -i File_Map1 -N GDG_Table [-o File_Map2] [-p|-P]\n\n'
    printf 'To make changes using a Record Descriptor table:\n'
    printf 'trel -i File_Map1 [-o File_Map2] [-p|-P] -r Record_Descriptor_Table\n'
    printf '\t-R Directory_Pathname\n\n'
    printf 'To perform directory/file integrity check:\n'
    printf 'trel -i File_Map1 -K [-x|-y]\n\n'
}

# expect_usage LABEL TREL [VAR=VALUE...]: trel -h in a clean environment
# with the variables given prints the full usage, nothing on standard error
# (so no catopen line), and ends with status 2.
expect_usage()
{
    local label="$1" trel="$2"
    shift 2
    local out err status
    out=$(mktemp) err=$(mktemp)
    status=0
    env -i PATH=/usr/bin:/bin "$@" "$trel" -h >"$out" 2>"$err" || status=$?
    [ "$status" -eq 2 ] || fail "$label: status $status, expected 2"
    [ ! -s "$err" ] || fail "$label: standard error: $(cat "$err")"
    cmp -s "$out" <(full_usage) || fail "$label: unexpected usage: $(diff <(full_usage) "$out")"
    rm -f "$out" "$err"
}

# The English and German UTF-8 locales this machine can switch to, one of
# each at most.
english_locales()
{
    locale -a 2>/dev/null | grep -E '^en_[A-Z]+\.(utf8|UTF-8)$' | head -1 || true
}
german_locales()
{
    locale -a 2>/dev/null | grep -E '^de_[A-Z]+\.(utf8|UTF-8)$' | head -1 || true
}

# expect_own_catalog LABEL TREL: without ORVHOME and NLSPATH, trel finds the
# catalog installed with it in the C locales, an English and a German one.
expect_own_catalog()
{
    local label="$1" trel="$2" lang german
    german=$(german_locales)
    for lang in C C.UTF-8 POSIX $(english_locales) $german; do
        expect_usage "$label, own catalog, LANG=$lang" "$trel" LANG="$lang"
    done
    [ -n "$german" ] || echo "$label: no German UTF-8 locale on this machine (locale -a): not tried in one"
}

# expect_completion LABEL FILE: FILE is a bash completion that registers a
# function for trel, which offers the type words after -t.
expect_completion()
{
    local offers
    [ -f "$2" ] || fail "$1: no bash completion at $2"
    offers=$(bash --norc --noprofile -c 'source "$1" || exit
        registered=$(complete -p trel) || exit
        func=${registered#*-F }; func=${func%% *}
        COMP_WORDS=(trel -t ""); COMP_CWORD=2
        "$func" trel "" -t && echo "${COMPREPLY[*]}"' bash "$2" 2>&1) || fail "$1: completion: $offers"
    [ "$offers" = "FS VS GDG LIB" ] || fail "$1: completion after -t offers: $offers"
}
