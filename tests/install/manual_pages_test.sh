#!/bin/bash
# The manual pages render without a warning and say what the programs and the README say:
# the same options, vantora-cli's commands, the settings file's values and the exit statuses.
# usage: manual_pages_test.sh BUILD-FOLDER SOURCE-FOLDER
set -u

build=$1
source=$2
pages=$build/packaging/man
readme=$source/README.md
. "$(dirname "$0")/checks.sh"

long_options() { grep -oE -- '--[a-z][a-z-]*' | sort -u; }
# The page's source with roff's escaped hyphens as plain ones.
page_text() { sed 's/\\-/-/g' "$pages/$1.1"; }
# One section of a page, from ".SH NAME" to the next ".SH".
page_section() { page_text "$1" | sed -n "/^\.SH $2\$/,/^\.SH /p" | sed '$d'; }
# The README's lines from the one holding TEXT to the next blank line after some text (a table
# may follow its heading after a blank line).
readme_block() {
  TEXT=$1 awk 'found && /^$/ && seen {exit} found {print; if ($0 != "") seen = 1}
               !found && index($0, ENVIRON["TEXT"]) {found = 1; print}' "$readme"
}

command -v groff > /dev/null || { echo "FAIL: groff is not installed (scripts/install-deps.sh)"; exit 1; }

for program in vantora kestrel vantora-cli vti92; do
  [ -f "$pages/$program.1" ] || { fail "no manual page $program.1"; continue; }
  [ -f "$pages/$program.1.gz" ] || fail "no compressed manual page $program.1.gz"
  for device in ps utf8; do
    warnings=$(groff -ww -z -man -T"$device" "$pages/$program.1" 2>&1)
    [ -z "$warnings" ] || fail "$program.1 (-T$device) renders with warnings: $warnings"
  done
  grep -q '@[A-Z_]*@' "$pages/$program.1" && fail "$program.1 keeps a placeholder: $(grep -o '@[A-Z_]*@' "$pages/$program.1")"
  # Every option the program's usage names is in the page's synopsis or options, and no other.
  help=$("$build/bin/$program" --help 2>&1) || fail "$program --help: exit status $?"
  same "the options of $program --help and $program.1" "$(echo "$help" | long_options)" \
       "$(page_text "$program" | awk '/^\.SH /{keep = ($0 ~ /^\.SH (SYNOPSIS|OPTIONS|COMMANDS)$/)} keep' | long_options)"
done

# vantora-cli's commands: its usage, its page and the README's table.
help_commands=$("$build/bin/vantora-cli" --help | grep -oE '^  [a-z]+( |$)' | tr -d ' ' | sort -u)
page_commands=$(page_text vantora-cli | sed -n '/^\.SH COMMANDS$/,/^\.SH OUTPUT$/p' | grep -A1 '^\.TP$' |
                grep -v '^\.TP$\|^--$' | sed -E 's/^\.B[IR]? "?([a-z]+).*/\1/' | sort -u)
readme_commands=$(readme_block '`vantora-cli` commands:' | grep -oE '^\| `[a-z]+' | cut -c4- | sort -u)
[ "$(echo "$help_commands" | wc -w)" -ge 10 ] || fail "vantora-cli --help names too few commands: $help_commands"
same "the commands of vantora-cli --help and vantora-cli.1" "$help_commands" "$page_commands"
same "the commands of vantora-cli --help and the README" "$help_commands" "$readme_commands"
# ... and the options: the README's synopsis and command table against the usage.
readme_options=$( (sed -n '/^- `vantora-cli` — /p' "$readme"; readme_block '`vantora-cli` commands:' |
                   grep '^| `' | cut -d'|' -f2) | long_options)
same "the options of vantora-cli --help and the README" \
     "$("$build/bin/vantora-cli" --help | long_options | grep -vxE -- '--help|--version')" "$readme_options"

# vti92's options: the README's paragraph against the usage (which also has --link, --help, --version).
same "the options of vti92 --help and the README" \
     "$("$build/bin/vti92" --help | long_options | grep -vxE -- '--link|--help|--version')" \
     "$(readme_block '`vti92` options:' | long_options)"

# The settings file's values, as the README's table names them, in each page of a program that reads it.
settings=$(readme_block 'section `[Settings]`:' | grep -oE '^\| `[A-Za-z ]+`' | cut -d'`' -f2)
[ -n "$settings" ] || fail "the README's settings table is not found"
while IFS= read -r value; do
  for program in vantora kestrel vantora-cli; do
    page_section "$program" "SETTINGS FILE" | grep -qxF ".B $value" ||
      fail "$program.1 does not describe the setting \"$value\""
  done
done <<< "$settings"

# vantora-cli's exit statuses as the README gives them.
# The paragraph that begins "`vantora-cli` exits with", up to the blank line after it.
statuses=$(awk '/^`vantora-cli` exits with/ { found = 1 } found && /^$/ { exit } found' "$readme" |
  grep -oE '\b[0-9]{1,3}\b' | sort -u)
[ "$(echo "$statuses" | wc -w)" -ge 5 ] || fail "the README's exit statuses are not found: $statuses"
page_statuses=$(page_section vantora-cli "EXIT STATUS" | grep -A1 '^\.TP$' | grep -v '^\.TP$' | grep -oE '\b[0-9]+\b')
for status in $statuses; do
  echo "$page_statuses" | grep -qx "$status" || fail "vantora-cli.1 does not give the exit status $status"
done

finish "the manual pages render cleanly and agree with the usage texts and the README"
