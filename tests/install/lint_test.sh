#!/usr/bin/env bash
# The Debian package of this build as Debian's own checkers see it: lintian finds no error and no
# warning in it, and appstreamcli finds its AppStream metadata valid. A checker that is not
# installed is reported (tools/deps.sh test installs both), and the test then ends as skipped
# after the other has run.
#   lint_test.sh BUILD VERSION WITH_WINDOW(0|1)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=$1 version=$2 window=$3
make_work
skipped=()

cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$work/cpack.log")"
deb=$work/package/emberflow_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || fail "no $(basename "$deb"); cpack made: $(ls "$work/package")"

if command -v lintian >/dev/null; then
  # Only the findings: lintian's note on running as root is not about the package.
  set +e
  lintian --fail-on error,warning "$deb" 2>&1 | grep -v '^running with root privileges' >"$work/lintian.txt"
  status=${PIPESTATUS[0]}
  set -e
  ((status == 0)) || fail "lintian --fail-on error,warning (status $status):
$(cat "$work/lintian.txt")"
  echo "lintian: no errors or warnings"
  cat "$work/lintian.txt"
else
  skipped+=("lintian is not installed")
fi

if ((window)); then
  if command -v appstreamcli >/dev/null; then
    dpkg-deb -x "$deb" "$work/tree"
    metainfo=$work/tree/usr/share/metainfo/emberflow.metainfo.xml
    [[ -f $metainfo ]] || fail "the package has no /usr/share/metainfo/emberflow.metainfo.xml"
    # Its notes (such as on the .example domain of the component's id) do not fail it.
    report=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate --no-net:
$report"
    echo "appstreamcli: $report"
  else
    skipped+=("appstreamcli is not installed")
  fi
fi

if ((${#skipped[@]})); then
  echo "skipped: $(IFS=';'; echo "${skipped[*]}" | sed 's/;/; /g') (tools/deps.sh test installs them)"
  exit 77
fi
