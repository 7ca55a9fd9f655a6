#!/bin/bash
# Builds the Debian package from this build, as scripts/package.sh does, and has lintian check
# it: no error and no warning. Its remaining notes (info, pedantic) are printed for the record.
# usage: package_lintian_test.sh BUILD-FOLDER
set -u

build=$(cd "$1" && pwd)
. "$(dirname "$0")/checks.sh"
scratch=$(mktemp -d /tmp/vantora-package-XXXXXX)
trap 'rm -rf "$scratch"' EXIT

command -v lintian > /dev/null || { echo "FAIL: lintian is not installed (scripts/install-deps.sh)"; exit 1; }

if ! (cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -B "$scratch" -G DEB > "$scratch/cpack.log" 2>&1); then
  cat "$scratch/cpack.log"
  echo "FAIL: cpack"
  exit 1
fi
deb=$(ls "$scratch"/vantora_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { cat "$scratch/cpack.log"; echo "FAIL: cpack made no package"; exit 1; }

# Everything lintian says, to read in the test's log; the test fails on errors and warnings.
lintian --display-info --pedantic --no-tag-display-limit "$deb" > "$scratch/lintian.txt" 2>&1
status=$?
cat "$scratch/lintian.txt"
grep -E '^[EW]: ' "$scratch/lintian.txt" > "$scratch/rejected.txt" &&
  fail "lintian reports errors or warnings: $(cut -d' ' -f3- "$scratch/rejected.txt" | sort -u | tr '\n' ';')"
[ $status -eq 0 ] || grep -qE '^[EW]: ' "$scratch/lintian.txt" || fail "lintian failed with status $status"

# What the package holds for the desktop and the shells, where Debian's tools look.
contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
for file in ./usr/share/man/man1/vantora.1.gz ./usr/share/man/man1/kestrel.1.gz ./usr/share/man/man1/vantora-cli.1.gz \
            ./usr/share/man/man1/vti92.1.gz ./usr/share/bash-completion/completions/vantora-cli \
            ./usr/share/zsh/vendor-completions/_vantora-cli ./usr/share/fish/vendor_completions.d/vantora-cli.fish \
            ./usr/share/metainfo/org.vantora.vantora.metainfo.xml ./usr/share/metainfo/org.vantora.kestrel.metainfo.xml; do
  echo "$contents" | grep -qxF "$file" || fail "the package lacks $file"
done
# The description names the family and every cable.
description=$(dpkg-deb --field "$deb" Description)
for words in "TI-92 Plus" "Voyage" "TI-89 Titanium" "serial (grey)" "black TI-GRAPH LINK" "parallel link cable" \
             "TI-GRAPH LINK USB" "SilverLink"; do
  echo "$description" | tr '\n' ' ' | tr -s ' ' | grep -qF "$words" || fail "the description does not name $words"
done

finish "lintian finds no error and no warning in $(basename "$deb")"
