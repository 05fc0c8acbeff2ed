#!/usr/bin/env bash
# Fails when the manual page or the bash completion of quorvane-cli misses an option that its
# --help names, or when the completion does not offer the formats that --help lists.
#   scripts/check_cli_docs.sh QUORVANE-CLI [MANUAL-PAGE-SOURCE] [COMPLETION]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=$1
manual=${2:-$root/packaging/quorvane-cli.1.in}
completion=${3:-$root/packaging/quorvane-cli.bash}
failed=0
fail() {
  echo "check_cli_docs: $*" >&2
  failed=1
}

help=$("$cli" --help)
# Every option named in the help: "-k", "--keyword", standing after a space, "[", "|" or "," and
# before a space, "]", "|", "," or "=".
mapfile -t options < <(grep -oE '(^|[][ |,])(--[a-z][a-z-]*[a-z]|-[a-zA-Z])([] |,=]|$)' <<<"$help" |
  sed -E 's/^[][ |,]*//; s/[] |,=]*$//' | sort -u)
[ ${#options[@]} -ge 10 ] || fail "found only ${#options[@]} options in the help: ${options[*]}"

# The manual page describes each option in the list of its OPTIONS section: on a line after ".TP",
# written with "\-" for each dash.
tags=$(awk '/^\.SH /{section=$2} section=="OPTIONS" && previous==".TP"{print} {previous=$0}' "$manual")
for option in "${options[@]}"; do
  written=${option//-/\\-}
  grep -qP "(?<![A-Za-z0-9\\\\-])\Q$written\E(?![A-Za-z0-9]|\\\\-)" <<<"$tags" ||
    fail "the manual page ($manual) does not describe $option"
done

# The completion as bash runs it: $1 the program, COMP_WORDS the words so far.
complete_words() {
  bash --norc --noprofile -c '
    source "$1"
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _quorvane_cli "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
    printf "%s\n" "${COMPREPLY[@]}"' completion "$completion" "$@"
}
offered=$(complete_words "$cli" -)
for option in "${options[@]}"; do
  grep -qxF -- "$option" <<<"$offered" || fail "the completion ($completion) does not offer $option"
done

# For --formats: the formats the help lists after "Default:" and "Also known:".
flat=${help//$'\n'/ }
mapfile -t formats < <(grep -oE '(Default|Also known): [^.]*' <<<"$flat" | sed 's/^[^:]*: //' | tr ',' '\n' | tr -d ' ' | sort)
[ ${#formats[@]} -ge 10 ] || fail "found only ${#formats[@]} formats in the help"
[ "$(complete_words "$cli" --formats "" | sort)" = "$(printf '%s\n' "${formats[@]}")" ] ||
  fail "the completion of --formats is not the help's formats (${formats[*]})"
[ "$(complete_words "$cli" --formats +odt,o | sort)" = "$(printf '%s\n' +odt,odp +odt,ods)" ] ||
  fail "the completion of --formats +odt,o is not +odt,odp and +odt,ods"
[ "$(complete_words "$cli" --formats = pd)" = pdf ] || fail "the completion of --formats=pd is not pdf"
[ "$(complete_words "$cli" -m "")" = "$(printf '%s\n' AND OR)" ] || fail "the completion of -m is not AND and OR"

exit $failed
