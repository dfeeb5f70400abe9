#!/usr/bin/env bash
# Installs the Debian packages emberflow needs: "build" for the programs, "web" for the web page
# (tools/web), "package" for the Debian package (tools/package), "test" for the programs, the
# page, the package and the test tools, "arm64" for tools/check-arm64 (the ARM64 cross toolchain,
# qemu-user and the ARM64 libraries the programs and tests link).
# As root it runs apt-get itself; otherwise it prints the apt-get line to run and fails.
set -euo pipefail

build_packages=(cmake make g++ pkg-config libssl-dev libsdl2-dev libwayland-dev libpng-dev libgif-dev zlib1g-dev console-setup-linux)
arm64_packages=(g++-aarch64-linux-gnu qemu-user libgtest-dev:arm64 libssl-dev:arm64 libpng-dev:arm64 libgif-dev:arm64
                zlib1g-dev:arm64)
web_packages=(cmake make g++ zlib1g-dev console-setup-linux emscripten python3)
package_packages=(dpkg-dev file)  # file: CPack reads the programs' libraries with it
test_packages=(chromium nodejs libgtest-dev libbenchmark-dev xvfb xauth xdotool openbox tmux valgrind ffmpeg clang libclang-rt-14-dev
  man-db desktop-file-utils
  sway grim wtype fonts-dejavu-core xscreensaver)  # the window on Wayland (headless sway) and as a screensaver
test_packages+=(lintian appstream libxml2-utils)  # the package's checks (tests/install): lintian, appstreamcli, xmllint

case "${1:-build}" in
  build) wanted=("${build_packages[@]}") ;;
  web) wanted=("${web_packages[@]}") ;;
  package) wanted=("${build_packages[@]}" "${package_packages[@]}") ;;
  test) wanted=("${build_packages[@]}" "${web_packages[@]}" "${package_packages[@]}" "${test_packages[@]}") ;;
  arm64) wanted=("${arm64_packages[@]}") ;;
  *) echo "usage: tools/deps.sh [build|web|package|test|arm64]" >&2; exit 2 ;;
esac

missing=()
declare -A seen=()
for package in "${wanted[@]}"; do
  [[ -n "${seen[$package]:-}" ]] && continue
  seen[$package]=1
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
  echo "emberflow: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  if [[ "${1:-build}" == arm64 ]] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
    dpkg --add-architecture arm64
  fi
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "emberflow needs these Debian packages; install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
