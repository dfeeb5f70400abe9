#!/usr/bin/env bash
# The Debian package of this build: made by CPack, named emberflow_VERSION_ARCH.deb, with its
# dependencies found by dpkg-shlibdeps; installed with dpkg into a throwaway root, where the
# installed recorder, started from an empty folder, finds the installed fire.dat and draws the
# same frames as the build's, and the screensaver's link starts the window; and removed from that
# root without a trace.
#   package_test.sh BUILD VERSION WITH_WINDOW(0|1)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=$1 version=$2 window=$3
make_work

cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$work/cpack.log")"
arch=$(dpkg --print-architecture)
deb=$work/package/emberflow_${version}_${arch}.deb
[[ -f $deb ]] || fail "no $(basename "$deb"); cpack made: $(ls "$work/package")"

field() { dpkg-deb -f "$deb" "$1"; }
expect_equal "Package" "$(field Package)" emberflow
expect_equal "Version" "$(field Version)" "$version"
expect_equal "Architecture" "$(field Architecture)" "$arch"
expect_equal "Section" "$(field Section)" misc
depends=$(field Depends)
needed=(libc6 libstdc++6 libpng16-16 libgif7 libssl3)
((window)) && needed+=(libsdl2-2.0-0)
names=$(sed 's/ ([^)]*)//g; s/, /\n/g' <<<"$depends")
for library in "${needed[@]}"; do
  grep -Fqx "$library" <<<"$names" || fail "Depends lacks $library: $depends"
done
suggested=(ffmpeg)
((window)) && suggested+=(xscreensaver)
for package in "${suggested[@]}"; do
  grep -Fqx "$package" <<<"$(sed 's/, /\n/g' <<<"$(field Suggests)")" || fail "Suggests lacks $package: $(field Suggests)"
done

root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status"
# The root has no other package, so the dependencies are the host's, which runs the programs.
dpkg --root="$root" --log=/dev/null --force-depends -i "$deb" >"$work/dpkg.log" 2>&1 ||
  fail "dpkg -i failed: $(cat "$work/dpkg.log")"
expect_equal "the package's state" "$(dpkg --root="$root" -s emberflow | sed -n 's/^Status: //p')" "install ok installed"
[[ -f $root/usr/share/emberflow/fire.dat ]] || fail "no /usr/share/emberflow/fire.dat in the root"

mkdir "$work/empty"
(cd "$work/empty" && "$root/usr/bin/emberflow-record" --frames 60 --trace "$work/installed.txt") >"$work/out" 2>&1 ||
  fail "the installed recorder failed: $(cat "$work/out")"
[[ -z $(ls "$work/empty") ]] || fail "the recorder left files in its folder: $(ls "$work/empty")"
(cd "$build" && ./emberflow-record --frames 60 --trace "$work/built.txt")
[[ $(wc -l <"$work/built.txt") == 60 ]] || fail "the build's recorder did not trace 60 frames"
cmp "$work/installed.txt" "$work/built.txt" || fail "the installed recorder's trace differs from the build's"
if ((window)); then
  # Where xscreensaver looks for its hacks; the window itself needs a display (tests/install's
  # lookup test runs it through the same link under Xvfb).
  link=$root/usr/libexec/xscreensaver/emberflow
  expect_equal "where the screensaver's link leads" "$(readlink -e "$link")" "$root/usr/bin/emberflow"
  expect_equal "the window's --version through the link" "$(cd "$work/empty" && "$link" --version)" "emberflow $version"
fi

dpkg --root="$root" --log=/dev/null -r emberflow >"$work/dpkg.log" 2>&1 || fail "dpkg -r failed: $(cat "$work/dpkg.log")"
left=$(cd "$root" && find . -path ./var -prune -o ! -type d -print)
[[ -z $left ]] || fail "files left after removal: $left"
echo "$(basename "$deb") built, installed, run and removed"
