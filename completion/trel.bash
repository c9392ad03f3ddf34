# bash completion for trel
# File names after the options that name an input, directories after -o and
# -R, the four type words after -t and -T, the options where an option may
# stand, and --help and --version as the first word.

_trel()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local with_value=ioVvNrRtcdfgTCDFG
    local expect= i word rest letter
    COMPREPLY=()

    # Which option, if any, the word being completed is the value of. Options
    # end at the first word that is not one, as trel's own parser has it.
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -n $expect ]]; then
            expect=
            continue
        fi
        case $word in
        --) return 0 ;;
        -?*)
            rest=${word#-}
            while [[ -n $rest ]]; do
                letter=${rest:0:1}
                rest=${rest:1}
                if [[ $with_value == *"$letter"* ]]; then
                    [[ -z $rest ]] && expect=$letter
                    break
                fi
            done
            ;;
        *) return 0 ;;
        esac
    done

    case $expect in
    i | V | v | N | r)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        ;;
    # The output map must be a new name: only the directory it goes in can
    # be completed.
    o | R)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        ;;
    t | T)
        mapfile -t COMPREPLY < <(compgen -W 'FS VS GDG LIB' -- "$cur")
        ;;
    ?) ;;
    *)
        # --help and --version work only as the whole command line.
        local words='-i -o -V -v -N -r -R -K -t -c -d -f -g -T -C -D -F -G -e -p -P -n -x -y -h -a -w'
        ((COMP_CWORD == 1)) && words="$words --help --version"
        [[ -z $cur || $cur == -* ]] &&
            mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur")
        ;;
    esac
    return 0
}
complete -F _trel trel
