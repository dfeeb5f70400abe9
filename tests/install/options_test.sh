#!/usr/bin/env bash
# The command lines of the programs. First a table of programs by cases: every program that reads
# its command line with platform/common/command_line.h answers --help, -h, --version, an unknown
# option and an option without its value alike, before it looks at anything else (the vector path,
# the display), checked on the whole of standard output and error and the status. Then cases of
# single programs, checked on the status and the first lines of standard output and error.
# The programs run without a display or a terminal, so one that ignored its arguments would end
# with its own complaint (status 1) instead.
#   options_test.sh BUILD VERSION
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=$1 version=$2
make_work

# program|one of its options that takes a value
readers=(
  "emberflow|--image"
  "emberflow-record|--frames"
  "emberflow-image|--max"
  "emberflow-term|--image"
)

failures=0

# run PROGRAM ENVIRONMENT ARGUMENTS...: runs it in $work, standard output and error to files; $got
# is the status.
run() {
  local program=$1 environment=$2
  shift 2
  set +e
  # shellcheck disable=SC2086
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY $environment "$build/$program" "$@" </dev/null >"$work/out" 2>"$work/err")
  got=$?
  set -e
}

# expect WHAT STATUS STDOUT STDERR: the last run ended with STATUS and wrote exactly these (each
# a file's whole text).
expect() {
  printf '%s' "$3" >"$work/want-out"
  printf '%s' "$4" >"$work/want-err"
  if [[ $got != "$2" ]] || ! cmp -s "$work/out" "$work/want-out" || ! cmp -s "$work/err" "$work/want-err"; then
    echo "FAIL: $1: status $got (expected $2)"
    echo "  stdout: '$(head -c 300 "$work/out")' (expected '$(head -c 300 "$work/want-out")')"
    echo "  stderr: '$(cat "$work/err")' (expected '$(cat "$work/want-err")')"
    failures=$((failures + 1))
  fi
}

for entry in "${readers[@]}"; do
  IFS='|' read -r program valued <<<"$entry"
  [[ -x $build/$program ]] || { echo "skipped (not built): $program"; continue; }
  run "$program" "" --help
  usage=$(cat "$work/out")$'\n'
  # The usage is the program's own and names the two answers every program has.
  if [[ $usage != "usage: $program "* || $usage != *"  --help "* || $usage != *"  --version "* ]]; then
    echo "FAIL: $program --help: the usage is not $program's, or lacks --help or --version: '$usage'"
    failures=$((failures + 1))
  fi
  hint="try '$program --help'"$'\n'
  # environment|arguments|status|stdout|stderr
  cases=(
    "|--help|0|$usage|"
    "|-h|0|$usage|"
    "|--version|0|$program $version"$'\n'"|"
    "|--bogus|2||$program: unknown option '--bogus'"$'\n'"$hint"
    "|$valued|2||$program: $valued needs a value"$'\n'"$hint"
    # The arguments come before the vector path: a wrong EMBERFLOW_VECTORS does not stop them.
    "EMBERFLOW_VECTORS=bogus|--help|0|$usage|"
    "EMBERFLOW_VECTORS=bogus|--version|0|$program $version"$'\n'"|"
    "EMBERFLOW_VECTORS=bogus|--bogus|2||$program: unknown option '--bogus'"$'\n'"$hint"
  )
  for c in "${cases[@]}"; do
    IFS='|' read -r -d '' environment arguments status out err <<<"$c" || true
    err=${err%$'\n'}  # the here-string's own line end
    # shellcheck disable=SC2086
    run "$program" "$environment" $arguments
    expect "$environment $program $arguments" "$status" "$out" "$err"
  done
done

# A wrong vector path still ends a program that is to run, with its own line and status 2.
for program in emberflow emberflow-term emberflow-record; do
  [[ -x $build/$program ]] || continue
  run "$program" EMBERFLOW_VECTORS=bogus
  expect "EMBERFLOW_VECTORS=bogus $program" 2 "" \
    "$program: EMBERFLOW_VECTORS=bogus: unknown vector path (baseline, avx2, avx512 or neon)"$'\n'
done

usage_window="usage: emberflow [--fullscreen] [--image PATH] [--quiet] [--root] [--window-id ID]"
usage_sqrt="usage: emberflow-sqrt-check"
usage_bench="usage: emberflow-bench [--benchmark_... flags of Google Benchmark]"

# program|arguments (split on spaces; '' stands for an empty one)|status|stdout's first line|stderr's first line|stderr's second line
cases=(
  "emberflow|stray|2||emberflow: unknown option 'stray'|try 'emberflow --help'"
  "emberflow|--image ''|2||emberflow: --image needs a non-empty path|try 'emberflow --help'"
  "emberflow|--fullscreen --bogus|2||emberflow: unknown option '--bogus'|try 'emberflow --help'"
  "emberflow|--quiet --bogus|2||emberflow: unknown option '--bogus'|try 'emberflow --help'"
  "emberflow|--bogus --help|2||emberflow: unknown option '--bogus'|try 'emberflow --help'"
  "emberflow|--image x --version|0|emberflow $version||"
  "emberflow|--help|0|$usage_window||"
  "emberflow|--window-id 0x12g|2||emberflow: --window-id needs a window id, not '0x12g'|try 'emberflow --help'"
  "emberflow|--root --window-id 5|2||emberflow: --root and --window-id name two windows|try 'emberflow --help'"
  "emberflow-record|--frames x|2||emberflow-record: --frames takes a whole number from 0 to 1000000000, not 'x'|try 'emberflow-record --help'"
  "emberflow-record|--frames 5 --version|0|emberflow-record $version||"
  "emberflow-image|in|2||emberflow-image: give the picture IN and the image OUT to write|try 'emberflow-image --help'"
  "emberflow-image|--max 300 --help|0|usage: emberflow-image [--fill] [--max N] [--invert] IN OUT||"
  "emberflow-term|--fullscreen|2||emberflow-term: unknown option '--fullscreen'|try 'emberflow-term --help'"
  "emberflow-term|--image ''|2||emberflow-term: --image needs a non-empty path|try 'emberflow-term --help'"
  # The benchmark programs keep their own readers.
  "emberflow-sqrt-check|--help|0|$usage_sqrt||"
  "emberflow-sqrt-check|-h|0|$usage_sqrt||"
  "emberflow-sqrt-check|--bogus|2||emberflow-sqrt-check: unknown option '--bogus'|$usage_sqrt"
  "emberflow-bench|--help|0|$usage_bench||"
  "emberflow-bench|-h|0|$usage_bench||"
  "emberflow-bench|--bogus|2||$build/emberflow-bench: error: unrecognized command-line flag: --bogus|$usage_bench"
)

for entry in "${cases[@]}"; do
  IFS='|' read -r program arguments status out err err2 <<<"$entry"
  [[ -x $build/$program ]] || { echo "skipped (not built): $program $arguments"; continue; }
  args=()
  for a in $arguments; do [[ $a == "''" ]] && args+=("") || args+=("$a"); done
  run "$program" "" "${args[@]}"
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
