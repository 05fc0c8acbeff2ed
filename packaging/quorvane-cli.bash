# bash completion for quorvane-cli: its options, the values of --mode, files and folders, and for
# --formats the formats that this quorvane-cli knows, read from its own --help, so that the list
# follows the program's formats.

# The extensions listed after "Default:" and "Also known:" in the help of the program $1.
_quorvane_cli_known_formats() {
    local help label list
    help=$("$1" --help 2>/dev/null) || return 0
    help=${help//$'\n'/ }
    for label in "Default:" "Also known:"; do
        [[ $help == *"$label"* ]] || continue
        list=${help#*"$label"}
        list=${list%%.*}
        printf '%s\n' ${list//,/ }
    done
}

# Completes a --formats value: the item after the last comma, keeping what stands before it (a
# leading "+" and the items already chosen) and leaving out the formats already named.
_quorvane_cli_formats_value() {
    local program=$1 cur=$2 head="" format
    if [[ $cur == *,* ]]; then
        head=${cur%,*},
    elif [[ $cur == +* ]]; then
        head=+
    fi
    local last=${cur#"$head"}
    local chosen=",${head#+}"
    COMPREPLY=()
    for format in $(_quorvane_cli_known_formats "$program"); do
        [[ $chosen == *",$format,"* ]] && continue
        [[ $format == "$last"* ]] && COMPREPLY+=("$head$format")
    done
    compopt -o nospace 2>/dev/null
}

_quorvane_cli() {
    local program=$1 cur=${COMP_WORDS[COMP_CWORD]} prev=""
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # "--option=value": bash splits at "=" when it is in COMP_WORDBREAKS.
    if [[ $prev == "=" ]] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    elif [[ $cur == --*=* ]]; then
        prev=${cur%%=*}
        cur=${cur#*=}
    fi
    local options="-k --keyword -m --mode -i --ignore-case --ignore-width --ignore-kana --formats -o --output
                   -q --quiet -j --threads --failures --no-cache --cache-dir --version -h --help"
    case $prev in
    -m | --mode)
        mapfile -t COMPREPLY < <(compgen -W "AND OR" -- "$cur")
        return 0
        ;;
    --formats)
        _quorvane_cli_formats_value "$program" "$cur"
        return 0
        ;;
    --cache-dir)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
        return 0
        ;;
    -o | --output | --failures)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return 0
        ;;
    -k | --keyword | -j | --threads)
        COMPREPLY=()
        return 0
        ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    else
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
    fi
    return 0
}

complete -F _quorvane_cli quorvane-cli
