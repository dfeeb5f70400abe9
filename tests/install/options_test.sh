#!/usr/bin/env bash
# The command lines of the window, the terminal, the benchmarks and the square-root check: each
# case is a program, its arguments, the status, and the first lines of standard output and error.
# The programs run without a display or a terminal, so one that ignored its arguments would end
# with its own complaint (status 1) instead.
#   options_test.sh BUILD VERSION
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=$1 version=$2
make_work

usage_window="usage: emberflow [--fullscreen] [--image PATH] [--root] [--window-id ID]"
usage_term="usage: emberflow-term [--image PATH] [--blocks] [--kitty] [--sixel]"
usage_sqrt="usage: emberflow-sqrt-check"
usage_bench="usage: emberflow-bench [--benchmark_... flags of Google Benchmark]"

# program|arguments (split on spaces; '' stands for an empty one)|status|stdout's first line|stderr's first line|stderr's second line
cases=(
  "emberflow|--help|0|$usage_window||"
  "emberflow|-h|0|$usage_window||"
  "emberflow|--version|0|emberflow $version||"
  "emberflow|--bogus|2||emberflow: unknown option '--bogus'|$usage_window"
  "emberflow|stray|2||emberflow: unknown option 'stray'|$usage_window"
  "emberflow|--image|2||emberflow: --image needs a value|$usage_window"
  "emberflow|--image ''|2||emberflow: --image needs a non-empty path|$usage_window"
  "emberflow|--fullscreen --bogus|2||emberflow: unknown option '--bogus'|$usage_window"
  "emberflow|--bogus --help|2||emberflow: unknown option '--bogus'|$usage_window"
  "emberflow|--image x --version|0|emberflow $version||"
  "emberflow|--window-id|2||emberflow: --window-id needs a value|$usage_window"
  "emberflow|--window-id 0x12g|2||emberflow: --window-id needs a window id, not '0x12g'|$usage_window"
  "emberflow|--root --window-id 5|2||emberflow: --root and --window-id name two windows|$usage_window"
  "emberflow|--root|1||emberflow: no X display to draw on (DISPLAY is not set or not there)|"
  "emberflow-term|--help|0|$usage_term||"
  "emberflow-term|-h|0|$usage_term||"
  "emberflow-term|--version|0|emberflow-term $version||"
  "emberflow-term|--bogus|2||emberflow-term: unknown option '--bogus'|$usage_term"
  "emberflow-term|--fullscreen|2||emberflow-term: unknown option '--fullscreen'|$usage_term"
  "emberflow-term|--image|2||emberflow-term: --image needs a value|$usage_term"
  "emberflow-term|--image ''|2||emberflow-term: --image needs a non-empty path|$usage_term"
  "emberflow-sqrt-check|--help|0|$usage_sqrt||"
  "emberflow-sqrt-check|-h|0|$usage_sqrt||"
  "emberflow-sqrt-check|--bogus|2||emberflow-sqrt-check: unknown option '--bogus'|$usage_sqrt"
  "emberflow-bench|--help|0|$usage_bench||"
  "emberflow-bench|-h|0|$usage_bench||"
  "emberflow-bench|--bogus|2||$build/emberflow-bench: error: unrecognized command-line flag: --bogus|$usage_bench"
)

failures=0
for entry in "${cases[@]}"; do
  IFS='|' read -r program arguments status out err err2 <<<"$entry"
  [[ -x $build/$program ]] || { echo "skipped (not built): $program $arguments"; continue; }
  args=()
  for a in $arguments; do [[ $a == "''" ]] && args+=("") || args+=("$a"); done
  set +e
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY "$build/$program" "${args[@]}" </dev/null >"$work/out" 2>"$work/err")
  got=$?
  set -e
  got_out=$(head -1 "$work/out") got_err=$(sed -n 1p "$work/err") got_err2=$(sed -n 2p "$work/err")
  if [[ $got != "$status" || $got_out != "$out" || $got_err != "$err" || $got_err2 != "$err2" ]]; then
    echo "FAIL: $program $arguments: status $got (expected $status)"
    echo "  stdout: '$got_out' (expected '$out')"
    echo "  stderr: '$got_err' / '$got_err2' (expected '$err' / '$err2')"
    failures=$((failures + 1))
  fi
done
((failures == 0)) || fail "$failures of the cases above"
echo "all cases as expected"
