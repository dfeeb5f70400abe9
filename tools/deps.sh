#!/usr/bin/env bash
# Installs the Debian packages emberflow needs: "build" for the programs, "test" adds the test tools.
# As root it runs apt-get itself; otherwise it prints the apt-get line to run and fails.
set -euo pipefail

build_packages=(cmake make g++ pkg-config libssl-dev libsdl2-dev libpng-dev libgif-dev zlib1g-dev console-setup-linux)
test_packages=(libgtest-dev libbenchmark-dev xvfb xauth xdotool openbox tmux valgrind ffmpeg clang libclang-rt-14-dev)

wanted=("${build_packages[@]}")
if [[ "${1:-build}" == test ]]; then wanted+=("${test_packages[@]}"); fi

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
  echo "emberflow: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "emberflow needs these Debian packages; install them with:" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
