#!/usr/bin/env bash
# Installs what building and testing need on Debian 12 (as root, or through sudo).
set -euo pipefail
# Ninja and lld keep the build short; clang and its runtimes build the sanitizer tests and the
# fuzz targets; desktop-file-utils and shared-mime-info check the installed desktop entries and
# MIME package; libqt6svg6 reads the programs' SVG icon; libusb drives the USB cable, whose tests
# play the cable through umockdev. The packaging tests render the manual pages (groff-base, man-db),
# load the completion in its three shells (bash-completion, zsh, fish), validate the AppStream
# metainfo (appstream) and check the Debian package (lintian).
packages=(build-essential cmake ninja-build lld pkg-config libgtest-dev libgmock-dev libbenchmark-dev libpng-dev
          libusb-1.0-0-dev libumockdev-dev umockdev
          qt6-base-dev libqt6svg6 xvfb xauth clang libclang-rt-14-dev desktop-file-utils shared-mime-info
          groff-base man-db bash-completion zsh fish appstream lintian)
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${packages[@]}"
