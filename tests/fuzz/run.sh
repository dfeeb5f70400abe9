#!/bin/bash
# Builds the fuzz targets with clang and libFuzzer and runs each on its corpus.
#   tests/fuzz/run.sh [SECONDS]   fuzz each target for SECONDS (default 180); status 1 if one fails
#   tests/fuzz/run.sh --merge     add to tests/fuzz/corpus/NAME the inputs found by earlier runs
#                                 that reach code its files do not (edges only, so few files)
# New inputs collect in BUILD/fuzz-corpus/NAME, failing ones in BUILD/fuzz-artifacts/NAME, the
# fuzzers' output in BUILD/fuzz-logs/NAME.log; BUILD is $EMBERFLOW_FUZZ_BUILD or build-fuzz.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${EMBERFLOW_FUZZ_BUILD:-$root/build-fuzz}
targets=(options picture)

merge=0
seconds=180
case "${1:-}" in
  --merge) merge=1 ;;
  "") ;;
  *[!0-9]* | 0) echo "usage: $0 [SECONDS | --merge]" >&2; exit 2 ;;
  *) seconds=$1 ;;
esac

mkdir -p "$build"
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 \
  -DEMBERFLOW_FUZZ=ON >"$build/fuzz-configure.log" 2>&1 || { cat "$build/fuzz-configure.log" >&2; exit 1; }
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/emberflow-fuzz-}" >"$build/fuzz-build.log" 2>&1 ||
  { cat "$build/fuzz-build.log" >&2; exit 1; }

files() { find "$1" -type f | wc -l; }

if ((merge)); then
  mkdir -p "$build/fuzz-logs"
  for name in "${targets[@]}"; do
    found=$build/fuzz-corpus/$name
    if [ ! -d "$found" ]; then echo "$name: no earlier run in $found" >&2; continue; fi
    before=$(files "$here/corpus/$name")
    "$build/emberflow-fuzz-$name" -merge=1 -use_counters=0 "$here/corpus/$name" "$found" \
      >"$build/fuzz-logs/$name-merge.log" 2>&1
    echo "$name: $before files, now $(files "$here/corpus/$name")"
  done
  exit 0
fi

# The largest picture taken is 50 million grey bytes; one allocation of more than 128 MB means a
# size check that is missing.
declare -A flags=(
  [options]="-dict=$here/options.dict"
  [picture]="-dict=$here/picture.dict -malloc_limit_mb=128"
)
status=0
for name in "${targets[@]}"; do
  found=$build/fuzz-corpus/$name
  artifacts=$build/fuzz-artifacts/$name
  log=$build/fuzz-logs/$name.log
  mkdir -p "$found" "$artifacts" "$(dirname "$log")"
  echo "$name: fuzzing for $seconds s ..."
  # The first folder takes the new inputs, so the committed corpus stays as it is.
  # shellcheck disable=SC2086
  if "$build/emberflow-fuzz-$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" ${flags[$name]} "$found" "$here/corpus/$name" \
      >"$log" 2>&1; then
    result="nothing found"
  else
    result="FAILED, see $log and $artifacts"
    status=1
  fi
  done_line=$(grep -E '^Done [0-9]+ runs' "$log" | tail -1 || true)
  cov_line=$(grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+/[0-9]+[a-zA-Z]*' "$log" | tail -1 || true)
  echo "$name: ${done_line:-no final count}; ${cov_line:-no coverage line}; $result"
done
exit $status
