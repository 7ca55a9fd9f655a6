#!/usr/bin/env bash
# Starts Vantora's demo under Xvfb and saves a PNG of each page of the main window into the
# folder given as argument ("00-Menu.png" ... "10-FargoVer.png"), and one of every dialog and
# window ("dialog-SettingsForm.png", "dialog-AboutForm.png", "dialog-AboutForm-splash.png",
# "dialog-ShowForm.png" and its advanced size, "dialog-Remote.png", "dialog-TextForm.png",
# "dialog-PictureForm.png", "dialog-CommentForm.png", "dialog-FargoInfo.png" and its advanced
# size, "dialog-Pathform.png").
#
# It uses the program's hidden option --page-shots DIR: with the embedded virtual TI-92 of the
# demo, the window grabs a screenshot, reads the directory, receives every variable, views the
# received text and picture, lists a folder, opens the Fargo choice and each dialog, saving the
# window after each step, then ends. Dialogs are cancelled; questions are answered with No. The run uses scratch settings and data folders, so the stored settings
# stay as they are. Build first (scripts/run-demo.sh or cmake --build <dir> --target vantora).
#
# usage: scripts/page-screenshots.sh DIR     (VANTORA_BUILD_DIR selects the build, default build/)
#        QT_SCALE_FACTOR=2 scripts/page-screenshots.sh DIR   for the look at 200 %
# The virtual screen is 2560x1600 so that a window at 200 % fits (VANTORA_SCREEN=WxH changes it).
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VANTORA_BUILD_DIR:-$root/build}"
program="$build/bin/vantora"
if [ ! -x "$program" ]; then
  echo "$program is missing; build the vantora target first" >&2
  exit 1
fi
mkdir -p "$1"
out="$(cd "$1" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/runtime"
XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/runtime" \
  xvfb-run -a -s "-screen 0 ${VANTORA_SCREEN:-2560x1600}x24" "$program" --page-shots "$out"
