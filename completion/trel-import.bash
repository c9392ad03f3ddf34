# bash completion for trel-import
# The kind first, then the options, the forms after --from, file names after
# -o and for the inputs.

_trel_import()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=
    ((COMP_CWORD > 1)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local options='--catalog --from --help --macro --path --version -o -v'
    COMPREPLY=()
    case $prev in
    --from)
        mapfile -t COMPREPLY < <(compgen -W 'listing deck names csv csd fct' -- "$cur")
        return 0
        ;;
    --path | --catalog | --macro) return 0 ;;
    -o)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return 0
        ;;
    esac
    if ((COMP_CWORD == 1)); then
        mapfile -t COMPREPLY < <(compgen -W "map gdg rec ceda fct --help --version" -- "$cur")
        return 0
    fi
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        return 0
    fi
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -F _trel_import trel-import
