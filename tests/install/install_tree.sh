#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what lands there: exactly the expected files,
# manual pages that man renders and groff finds no fault in, a valid menu entry, icons of their
# sizes, and the documents.
#   install_tree.sh BUILD PREFIX SOURCE WITH_WINDOW(0|1)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=$1 prefix=$2 source=$3 window=$4
icon_sizes=(16 22 24 32 48 64 128 256)

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

expected=(bin/emberflow-term bin/emberflow-record bin/emberflow-image share/emberflow/fire.dat
  share/man/man6/emberflow-term.6 share/man/man1/emberflow-record.1 share/man/man1/emberflow-image.1
  share/doc/emberflow/README.md share/doc/emberflow/LICENSE share/doc/emberflow/FONT-LICENSE)
if ((window)); then
  expected+=(bin/emberflow share/man/man6/emberflow.6 share/applications/emberflow.desktop)
  for size in "${icon_sizes[@]}"; do expected+=("share/icons/hicolor/${size}x${size}/apps/emberflow.png"); done
fi
actual=$(cd "$prefix" && find . -type f -printf '%P\n' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[[ "$actual" == "$wanted" ]] || fail "installed files differ from the expected ones:
$(diff <(echo "$wanted") <(echo "$actual") || true)"

for program in "$prefix"/bin/*; do [[ -x $program ]] || fail "$program is not executable"; done
cmp "$source/assets/fire.dat" "$prefix/share/emberflow/fire.dat" || fail "the installed fire.dat differs"
for doc in README.md LICENSE src/platform/common/FONT-LICENSE; do
  cmp "$source/$doc" "$prefix/share/doc/emberflow/$(basename "$doc")" || fail "the installed $doc differs"
done

for page in "$prefix"/share/man/man*/*; do
  name=$(basename "$page")
  faults=$(groff -ww -man -z "$page" 2>&1)
  [[ -z $faults ]] || fail "groff -ww finds faults in $name: $faults"
  text=$(MANWIDTH=80 man --warnings -l "$page" 2>"$prefix/../man-errors")
  [[ ! -s "$prefix/../man-errors" ]] || fail "man -l $name warns: $(cat "$prefix/../man-errors")"
  title=${name%.*}
  section=${name##*.}
  [[ $(head -1 <<<"$text") == "${title^^}($section)"* ]] || fail "$name renders without its title: $(head -1 <<<"$text")"
  grep -q "^NAME" <<<"$text" || fail "$name has no NAME section"
  grep -Eq "^ +$title +- " <<<"$text" || fail "$name does not begin its NAME with $title"
  grep -q "@VERSION@" "$page" && fail "$name still says @VERSION@"
done
rm -f "$prefix/../man-errors"

if ((window)); then
  complaints=$(desktop-file-validate "$prefix/share/applications/emberflow.desktop" 2>&1) ||
    fail "desktop-file-validate: $complaints"
  [[ -z $complaints ]] || fail "desktop-file-validate: $complaints"
  grep -qx "Exec=emberflow" "$prefix/share/applications/emberflow.desktop" || fail "the entry does not start emberflow"
  grep -qx "Icon=emberflow" "$prefix/share/applications/emberflow.desktop" || fail "the entry has not the emberflow icon"
  for size in "${icon_sizes[@]}"; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/emberflow.png"
    # A PNG's signature, then its header chunk with the width and height as 4-byte numbers.
    signature=$(od -An -tx1 -N8 "$icon" | tr -d ' \n')
    read -r -a b < <(od -An -tu1 -j16 -N8 "$icon")
    width=$(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3])) height=$(((b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7]))
    expect_equal "the signature of the ${size}px icon" "$signature" "89504e470d0a1a0a"
    expect_equal "the size of the ${size}px icon" "${width}x${height}" "${size}x${size}"
  done
fi
echo "installed and checked: $(wc -l <<<"$actual") files in $prefix"
