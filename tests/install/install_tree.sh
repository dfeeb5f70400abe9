#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what lands there: exactly the expected files
# and links, compressed manual pages that man renders and groff finds no fault in, a valid menu
# entry, icons of their sizes, the screensaver's entry and link, and the documents: the copyright
# file in Debian's format with both licences, the changelog at this version.
#   install_tree.sh BUILD PREFIX SOURCE WITH_WINDOW(0|1) VERSION
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=$1 prefix=$2 source=$3 window=$4 version=$5
icon_sizes=(16 22 24 32 48 64 128 256)

rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

expected=(bin/emberflow-term bin/emberflow-record bin/emberflow-image share/emberflow/fire.dat
  share/man/man6/emberflow-term.6.gz share/man/man1/emberflow-record.1.gz share/man/man1/emberflow-image.1.gz
  share/doc/emberflow/README.md share/doc/emberflow/LICENSE share/doc/emberflow/FONT-LICENSE
  share/doc/emberflow/copyright share/doc/emberflow/changelog.gz)
# Symbolic links, each with its target as written.
expected_links=()
if ((window)); then
  expected+=(bin/emberflow share/man/man6/emberflow.6.gz share/applications/emberflow.desktop
    share/metainfo/emberflow.metainfo.xml share/xscreensaver/config/emberflow.xml)
  for size in "${icon_sizes[@]}"; do expected+=("share/icons/hicolor/${size}x${size}/apps/emberflow.png"); done
  expected_links+=("libexec/xscreensaver/emberflow -> ../../bin/emberflow")
fi
actual=$(cd "$prefix" && find . -type f -printf '%P\n' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[[ "$actual" == "$wanted" ]] || fail "installed files differ from the expected ones:
$(diff <(echo "$wanted") <(echo "$actual") || true)"
actual_links=$(cd "$prefix" && find . -type l -printf '%P -> %l\n' | sort)
wanted_links=$( ((${#expected_links[@]} == 0)) || printf '%s\n' "${expected_links[@]}" | sort)
[[ "$actual_links" == "$wanted_links" ]] || fail "installed links differ from the expected ones:
$(diff <(echo "$wanted_links") <(echo "$actual_links") || true)"
[[ -z $(cd "$prefix" && find . ! -type f ! -type l ! -type d) ]] || fail "the prefix holds something other than files, links and folders"

for program in "$prefix"/bin/*; do [[ -x $program ]] || fail "$program is not executable"; done
cmp "$source/assets/fire.dat" "$prefix/share/emberflow/fire.dat" || fail "the installed fire.dat differs"
for doc in README.md LICENSE src/platform/common/FONT-LICENSE; do
  cmp "$source/$doc" "$prefix/share/doc/emberflow/$(basename "$doc")" || fail "the installed $doc differs"
done

for page in "$prefix"/share/man/man*/*; do
  name=$(basename "$page" .gz)
  [[ $(od -An -tx1 -N2 "$page" | tr -d ' ') == 1f8b ]] || fail "$name is not compressed with gzip"
  faults=$(zcat "$page" | groff -ww -man -z 2>&1)
  [[ -z $faults ]] || fail "groff -ww finds faults in $name: $faults"
  text=$(MANWIDTH=80 man --warnings -l "$page" 2>"$prefix/../man-errors")
  [[ ! -s "$prefix/../man-errors" ]] || fail "man -l $name warns: $(cat "$prefix/../man-errors")"
  title=${name%.*}
  section=${name##*.}
  [[ $(head -1 <<<"$text") == "${title^^}($section)"* ]] || fail "$name renders without its title: $(head -1 <<<"$text")"
  grep -q "^NAME" <<<"$text" || fail "$name has no NAME section"
  grep -Eq "^ +$title +- " <<<"$text" || fail "$name does not begin its NAME with $title"
  zgrep -q "@VERSION@" "$page" && fail "$name still says @VERSION@"
done
rm -f "$prefix/../man-errors"

# The copyright file: Debian's machine-readable format, every licence named in a Files paragraph
# given in full, and the texts those are: emberflow's LICENSE and the font's notice in FONT-LICENSE.
copyright=$prefix/share/doc/emberflow/copyright
expect_equal "the copyright file's format" "$(head -1 "$copyright")" \
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
# license_words NAME: the words of the stand-alone License paragraph NAME (" ." is an empty line).
license_words() {
  awk -v name="$1" 'BEGIN { RS = ""; FS = "\n" } $1 == "License: " name { for (i = 2; i <= NF; i++) if ($i != " .") print $i }' \
    "$copyright" | words
}
words() { tr -s '[:space:]' '\n' | sed '/^$/d'; }
for name in $(sed -n 's/^License: //p' "$copyright" | sort -u); do
  [[ -n $(license_words "$name") ]] || fail "the copyright file names the licence $name but gives no text of it"
done
[[ $(license_words Expat) == "$(sed '1,/^Copyright/d' "$source/LICENSE" | words)" ]] ||
  fail "the copyright file's Expat text is not LICENSE's"
grep -qx "Copyright: $(sed -n 's/^Copyright (c) //p' "$source/LICENSE")" "$copyright" ||
  fail "the copyright file lacks LICENSE's copyright line"
[[ $(license_words X11-Bolkhovityanov) == "$(grep '^  ' "$source/src/platform/common/FONT-LICENSE" | words)" ]] ||
  fail "the copyright file's font licence is not the notice in FONT-LICENSE"

changelog=$prefix/share/doc/emberflow/changelog.gz
[[ $(od -An -tx1 -N2 "$changelog" | tr -d ' ') == 1f8b ]] || fail "changelog.gz is not compressed with gzip"
expect_equal "the changelog's newest version" "$(zcat "$changelog" | dpkg-parsechangelog -l - -S Version)" "$version"

if ((window)); then
  complaints=$(desktop-file-validate "$prefix/share/applications/emberflow.desktop" 2>&1) ||
    fail "desktop-file-validate: $complaints"
  [[ -z $complaints ]] || fail "desktop-file-validate: $complaints"
  grep -qx "Exec=emberflow" "$prefix/share/applications/emberflow.desktop" || fail "the entry does not start emberflow"
  grep -qx "Icon=emberflow" "$prefix/share/applications/emberflow.desktop" || fail "the entry has not the emberflow icon"
  metainfo=$prefix/share/metainfo/emberflow.metainfo.xml
  xpath() { xmllint --xpath "string($1)" "$2"; }
  expect_equal "the metadata's desktop entry" "$(xpath '/component/launchable[@type="desktop-id"]' "$metainfo")" emberflow.desktop
  expect_equal "the metadata's newest release" "$(xpath '/component/releases/release[1]/@version' "$metainfo")" "$version"
  # The screenshot it names is docs/ of this source, at the size it gives.
  shot=$(xpath '/component/screenshots/screenshot[@type="default"]/image' "$metainfo")
  [[ $shot == https://emberflow.example/docs/* && -f $source/docs/${shot##*/} ]] ||
    fail "the metadata's screenshot $shot is not one in docs/"
  read -r -a b < <(od -An -tu1 -j16 -N8 "$source/docs/${shot##*/}")
  expect_equal "the size of the metadata's screenshot" \
    "$(xpath '/component/screenshots/screenshot[@type="default"]/image/@width' "$metainfo")x$(xpath '/component/screenshots/screenshot[@type="default"]/image/@height' "$metainfo")" \
    "$(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]))x$(((b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7]))"
  # xscreensaver runs a hack by its entry's name from libexec/xscreensaver, with the entry's command.
  hack=$prefix/share/xscreensaver/config/emberflow.xml
  expect_equal "the screensaver entry's name" "$(xpath /screensaver/@name "$hack")" emberflow
  expect_equal "the screensaver entry's command" "$(xpath /screensaver/command/@arg "$hack")" --root
  expect_equal "where the screensaver's link leads" "$(readlink -e "$prefix/libexec/xscreensaver/emberflow")" \
    "$(readlink -e "$prefix/bin/emberflow")"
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
