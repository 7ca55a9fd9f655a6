#!/bin/bash
# Installs the build into a scratch prefix and runs the installed programs from there.
# usage: install_test.sh BUILD-FOLDER VERSION
set -u

build=$1
version=$2
scratch=$(mktemp -d /tmp/vantora-install-XXXXXX)
prefix=$scratch/prefix
vti92_pid=
failures=0

cleanup() {
  if [ -n "$vti92_pid" ]; then kill "$vti92_pid" 2>/dev/null; wait "$vti92_pid" 2>/dev/null; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# expect_output "WHAT" EXPECTED COMMAND...: the command succeeds and prints exactly EXPECTED.
expect_output() {
  local what=$1 expected=$2
  shift 2
  local out
  out=$("$@" 2>&1)
  local status=$?
  [ $status -eq 0 ] || fail "$what: exit status $status: $out"
  [ "$out" = "$expected" ] || fail "$what: printed \"$out\", expected \"$expected\""
}

expect_file() {
  [ -f "$prefix/$1" ] || fail "missing file $1"
}

# Nothing the programs run may touch the real user's folders.
export XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data HOME=$scratch/home
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$HOME"

if ! cmake --install "$build" --prefix "$prefix" > "$scratch/install.log" 2>&1; then
  cat "$scratch/install.log"
  echo "FAIL: cmake --install"
  exit 1
fi
cd "$scratch" || exit 1

# The layout.
for program in vantora kestrel vantora-cli vti92; do
  [ -x "$prefix/bin/$program" ] || fail "missing program bin/$program"
done
for file in share/vantora/hints.dat share/vantora/site/Vantora/index.html share/vantora/site/Vantora/style.css \
            share/vantora/site/Vantora/help/page0.html share/vantora/site/Vantora/info/fargo.html \
            share/vantora/site/Vantora/info/2_01/index.html share/vantora/site/Vantora/info/1_2/index.html \
            share/applications/vantora.desktop share/applications/vantora-launcher.desktop \
            share/applications/kestrel.desktop \
            share/applications/vantora-text-send.desktop share/applications/vantora-text-convert.desktop \
            share/mime/packages/vantora.xml \
            share/icons/hicolor/scalable/apps/vantora.svg share/icons/hicolor/scalable/apps/kestrel.svg \
            share/doc/vantora/README.md share/doc/vantora/copyright share/doc/vantora/changelog.gz \
            lib/udev/rules.d/60-vantora-usb-cable.rules \
            share/man/man1/vantora.1.gz share/man/man1/kestrel.1.gz share/man/man1/vantora-cli.1.gz \
            share/man/man1/vti92.1.gz share/bash-completion/completions/vantora-cli \
            share/zsh/vendor-completions/_vantora-cli share/fish/vendor_completions.d/vantora-cli.fish \
            share/metainfo/org.vantora.vantora.metainfo.xml share/metainfo/org.vantora.kestrel.metainfo.xml; do
  expect_file "$file"
done
# man finds the installed pages below the prefix.
MANPATH=$prefix/share/man MANWIDTH=80 man vantora-cli 2> "$scratch/man.err" | grep -q "COMMANDS" ||
  fail "man vantora-cli does not show the installed page: $(cat "$scratch/man.err")"
# Vantora copies its icon from its data folder into a user's folders; the link reaches the one copy.
[ -L "$prefix/share/vantora/icons" ] || fail "share/vantora/icons is not a link to the icon theme"
cmp -s "$prefix/share/vantora/icons/hicolor/scalable/apps/vantora.svg" \
       "$prefix/share/icons/hicolor/scalable/apps/vantora.svg" || fail "the icon is not reached from share/vantora"

# The desktop entries name the installed programs.
grep -qxF "Exec=\"$prefix/bin/vantora\" SEND %f" "$prefix/share/applications/vantora.desktop" ||
  fail "vantora.desktop does not start the installed vantora: $(grep ^Exec "$prefix/share/applications/vantora.desktop")"
# The menu starts Vantora without arguments; the file handler stays out of the menu.
grep -qxF "Exec=\"$prefix/bin/vantora\"" "$prefix/share/applications/vantora-launcher.desktop" ||
  fail "vantora-launcher.desktop does not start the installed vantora without arguments"
grep -qxF "NoDisplay=true" "$prefix/share/applications/vantora.desktop" ||
  fail "vantora.desktop, which sends the file it opens, shows in the menu"
grep -qxF "Exec=\"$prefix/bin/kestrel\"" "$prefix/share/applications/kestrel.desktop" ||
  fail "kestrel.desktop does not start the installed kestrel"
for type in x-ti92-program x-ti92plus-group x-v200-text x-ti89-assembly; do
  grep -q "^MimeType=.*application/$type;" "$prefix/share/applications/vantora.desktop" ||
    fail "vantora.desktop does not take the type application/$type"
done
if command -v desktop-file-validate > /dev/null; then
  for entry in "$prefix"/share/applications/*.desktop; do
    desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
  done
fi
# The AppStream metainfo: valid with no error or warning, its launchable one of the installed
# entries, and Vantora's MIME types those of its file handler.
if command -v appstreamcli > /dev/null; then
  for metainfo in "$prefix"/share/metainfo/*.metainfo.xml; do
    appstreamcli validate --no-net "$metainfo" > "$scratch/appstream.log" 2>&1 ||
      fail "appstreamcli validate $metainfo: $(cat "$scratch/appstream.log")"
    launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
    [ -n "$launchable" ] && [ -f "$prefix/share/applications/$launchable" ] ||
      fail "$metainfo launches \"$launchable\", which is not installed"
  done
  provided=$(sed -n 's|.*<mediatype>\(.*\)</mediatype>.*|\1|p' "$prefix/share/metainfo/org.vantora.vantora.metainfo.xml" | sort)
  handled=$(sed -n 's|^MimeType=||p' "$prefix/share/applications/vantora.desktop" | tr ';' '\n' | sed '/^$/d' | sort)
  [ "$(echo "$provided" | wc -l)" -eq 68 ] && [ "$provided" = "$handled" ] ||
    fail "the metainfo provides other MIME types than vantora.desktop takes"
else
  fail "appstreamcli is not installed (scripts/install-deps.sh)"
fi

# The MIME package is one the database accepts, with every type in it.
if command -v update-mime-database > /dev/null; then
  if update-mime-database "$prefix/share/mime" > /dev/null 2>&1; then
    # Every family's extensions: the TI-92's 14, and 18 for each Flash family (no backup
    # file, but "other", assembly programs, applications, operating systems and certificates).
    for family in ti92:14 ti92plus:18 v200:18 ti89:18; do
      types=$(ls "$prefix/share/mime/application" | grep -c "^x-${family%%:*}-.*\.xml$")
      [ "$types" = "${family##*:}" ] ||
        fail "the MIME database holds $types ${family%%:*} types, not ${family##*:}"
    done
  else
    fail "update-mime-database rejects the MIME package"
  fi
fi

# Every program answers --version and --help from the scratch root.
for program in vantora kestrel vantora-cli vti92; do
  expect_output "$program --version" "$program $version" "$prefix/bin/$program" --version
  "$prefix/bin/$program" --help > "$scratch/help.txt" 2>&1 || fail "$program --help: exit status $?"
  grep -qi "usage: $program" "$scratch/help.txt" || fail "$program --help prints no usage"
  grep -q -- "--version" "$scratch/help.txt" || fail "$program --help does not name --version"
done

# The installed vti92 and vantora-cli talk to each other, over a variable the installed
# vantora-cli made.
printf 'hello from the scratch root\n' > "$scratch/notes.txt"
expect_output "vantora-cli convert" "notes.txt was successfully converted to notes.92t." "$prefix/bin/vantora-cli" convert "$scratch/notes.txt" "$scratch/notes.92t"
"$prefix/bin/vti92" --link "$scratch/ti92" --load "$scratch/notes.92t" > "$scratch/vti92.out" 2>&1 &
vti92_pid=$!
for _ in $(seq 100); do
  grep -q "ready on" "$scratch/vti92.out" && break
  kill -0 "$vti92_pid" 2>/dev/null || break
  sleep 0.1
done
if grep -q "^vti92: ready on $scratch/ti92 " "$scratch/vti92.out"; then
  expect_output "vantora-cli ready" "The calculator is ready.
Model: TI-92" "$prefix/bin/vantora-cli" --device "$scratch/ti92" ready
  "$prefix/bin/vantora-cli" --device "$scratch/ti92" dir > "$scratch/dir.txt" 2> "$scratch/dir.err" ||
    fail "vantora-cli dir: $(cat "$scratch/dir.err")"
  grep -q "notes.*text" "$scratch/dir.txt" || fail "vantora-cli dir does not list the variable: $(cat "$scratch/dir.txt")"
else
  fail "the installed vti92 did not start: $(cat "$scratch/vti92.out")"
fi

# The installed windows start (offscreen) and keep running until stopped.
for program in vantora kestrel; do
  QT_QPA_PLATFORM=offscreen "$prefix/bin/$program" --demo > "$scratch/$program.log" 2>&1 &
  pid=$!
  sleep 2
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait "$pid" 2>/dev/null
  else
    wait "$pid"
    fail "$program ended at start with status $?: $(cat "$scratch/$program.log")"
  fi
done

if [ $failures -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "the installed programs run from $prefix"
