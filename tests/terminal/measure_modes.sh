#!/usr/bin/env bash
# Measures emberflow-term in each picture mode in a pseudo-terminal that reads as fast as it is
# written (pty-run): images a second, share of a core and bytes a second, for one program or two
# (before and after a change) taking turns. Not a test: the figures depend on the machine.
#   [MODES="kitty sixel"] measure_modes.sh PTY_RUN FIRE_DAT RUNS PROGRAM [PROGRAM...]
# Each run is 13 s at 160 x 50 cells, the first 3 s (start-up and the first image) not counted;
# the share of a core is the program's user and system time from /proc/PID/stat over the same 10 s.
set -euo pipefail
pty_run=$1 image=$2 runs=$3
shift 3
for run in $(seq "$runs"); do
  for mode in ${MODES:-kitty kitty-remote sixel plain}; do
    for program in "$@"; do
      out=$("$pty_run" --size 160x50 --seconds 13 --skip 3 --as "$mode" --env COLORTERM=truecolor -- \
        "$program" --image "$image")
      frames=$(sed -n 's/.* frames, \([0-9.]*\) frames\/s.*/\1/p' <<<"$out")
      bytes=$(sed -n 's/.*: \([0-9]*\) bytes\/s.*/\1/p' <<<"$out")
      cpu=$(sed -n 's/^after the first.*: \([0-9.]*\) % of a core/\1/p' <<<"$out")
      printf '%-13s run %d  %-40s %6s images/s %6s %% of a core %9.2f MB/s\n' "$mode" "$run" "$program" \
        "$frames" "$cpu" "$(awk -v b="$bytes" 'BEGIN { print b / 1e6 }')"
    done
  done
done
