#!/usr/bin/env bash
# What ships beside the programs agrees with them: every quarvexctl command and option is in
# its manual page and its bash completion, the manual pages render without warnings, the
# desktop entry validates, and the completion offers what an operator expects.
#   shipping_test.sh SOURCE_DIR QUARVEXCTL
# Exit 77 (shown as skipped) when a tool the check needs is missing.
set -uo pipefail
src=$1
ctl=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for tool in man desktop-file-validate; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done
[ -r /usr/share/bash-completion/bash_completion ] \
  || { echo "SKIPPED: bash-completion is not installed"; exit 77; }

manual=$src/man/quarvexctl.1
completion=$src/packaging/quarvexctl.bash-completion

# The commands as quarvexctl --help lists them.
mapfile -t commands < <("$ctl" --help | sed -n '/^commands:/,/^$/p' | awk 'NF > 1 { print $1 }')
[ ${#commands[@]} -ge 10 ] || fail "quarvexctl --help listed ${#commands[@]} commands"
commands_section=$(sed -n '/^\.SH COMMANDS/,/^\.SH /p' "$manual")
for command in "${commands[@]}"; do
  grep -Eq "^(\.BI? \"?|\\\\fB)$command( |\\\\|\"|$)" <<<"$commands_section" \
    || fail "manual page has no entry for the command $command"
  grep -Eq "^ *local commands=\".*\\b$command\\b" "$completion" \
    || fail "bash completion does not offer the command $command"
done

# Every long option any command's --help names is in the manual page.
for command in "" "${commands[@]}"; do
  # shellcheck disable=SC2086
  "$ctl" $command --help 2>/dev/null | grep -oE -- '--[a-z][a-z-]*' 
done | sort -u | while read -r option; do
  escaped=${option//-/\\\\-}
  grep -q -- "$escaped" "$manual" || echo "$option"
done >"${TMPDIR:-/tmp}/quarvex-missing-options.$$"
while read -r option; do fail "manual page does not name the option $option"; done \
  <"${TMPDIR:-/tmp}/quarvex-missing-options.$$"
rm -f "${TMPDIR:-/tmp}/quarvex-missing-options.$$"

# Every exit status quarvexctl's --help lists has its entry in the manual page and in the
# completion's comment, and the three lists are the same.
mapfile -t statuses < <("$ctl" --help | sed -n '/^Exit status:/,$p' | awk '$1 ~ /^[0-9]+(\+N)?$/ { print $1 }')
[ "${statuses[*]}" = "0 1 2 3 4 5 6 7 8 128+N" ] \
  || fail "quarvexctl --help lists the exit statuses '${statuses[*]}'"
[ "$("$ctl" status --help | sed -n '/^Exit status:/,$p')" = "$("$ctl" --help | sed -n '/^Exit status:/,$p')" ] \
  || fail "quarvexctl status --help and quarvexctl --help list other exit statuses"
manual_statuses=$(sed -n '/^\.SH EXIT STATUS/,/^\.SH /p' "$manual" | sed -n 's/^\.B \([0-9][0-9]*\)$/\1/p' | tr '\n' ' ')
[ "$manual_statuses" = "0 1 2 3 4 5 6 7 8 130 " ] \
  || fail "manual page lists the exit statuses '$manual_statuses'"
completion_statuses=$(sed -n '/^# Exit status/,/^[^#]/p' "$completion" | grep -oE '(^#|; ) *[0-9]+(\+N)? ' | grep -oE '[0-9]+(\+N)?' | tr '\n' ' ')
[ "$completion_statuses" = "0 1 2 3 4 5 6 7 8 128+N " ] \
  || fail "bash completion lists the exit statuses '$completion_statuses'"

for page in "$src"/man/*.1; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$(basename "$page") renders with warnings: $warnings"
done

desktop-file-validate "$src/packaging/quarvex.desktop" || fail "desktop entry does not validate"

# The completion as bash runs it: words typed so far -> words offered.
complete_words() {
  bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _quarvexctl quarvexctl "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' _ "$completion" "$@"
}
expect_completion() {
  local expected=$1; shift
  local got
  got=$(complete_words "$@")
  [ "$got" = "$expected" ] || fail "completing '$*': got '$got', expected '$expected'"
}
expect_completion "select serve shape status " quarvexctl s
expect_completion "select serve shape status " quarvexctl --port /dev/ttyUSB0 s
expect_completion "csv " quarvexctl render --format c
expect_completion "read write " quarvexctl calibration ""
expect_completion "--cycles " quarvexctl trigger --c
expect_completion "--timing --trace " quarvexctl --t
expect_completion "--output " quarvexctl select 3 --o
expect_completion "--listen " quarvexctl serve --l
expect_completion "127.0.0.1:5025 " quarvexctl serve --listen 127
expect_completion "json text " quarvexctl verify --format ""
expect_completion "--all " quarvexctl verify --a
# Only what each command takes.
expect_completion "--format --help --lenient " quarvexctl diff --
expect_completion "--lenient " quarvexctl write --l
expect_completion "--partial --port " quarvexctl import --p
expect_completion "--lenient " quarvexctl import --l
expect_completion "--partial --port " quarvexctl calibration write --p
expect_completion "--help --port --timing --trace " quarvexctl status --
expect_completion "0 1 2 3 4 5 6 7 " quarvexctl trigger --preset ""
expect_completion "phase-fired " quarvexctl shape ph
expect_completion "I1 I2 I3 IN " quarvexctl shape burst --channel I
expect_completion "--off --on --order --output " quarvexctl shape burst --o
expect_completion "-1 0 1 2 3 4 5 6 7 " quarvexctl render --preset ""
expect_completion "0 1 2 3 4 5 6 7 " quarvexctl select ""
expect_completion "json text " quarvexctl --port /dev/ttyUSB0 diff --format ""

[ $failures -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "shipping files agree with quarvexctl"
