#!/usr/bin/env bash
# Measures the half-block picture's pacing rules in a 160 x 50 tmux pane at 70 Hz; not a test by
# itself (its figures depend on the machine and its load).
#   tmux_pacing.sh PROGRAM FIRE_DAT [SECONDS] [RULE...]
# For each rule (budget: the budget always, the earlier rule; exact: every change always; new:
# every change while writes do not lag, the program's own rule; all three when none is given) it
# runs the program for SECONDS (10, whole) in a tmux server of its own and prints its EMBERFLOW_TERM_STATS line:
# bytes and frames a second, the mean colour error, and the frames that kept to the budget.
set -euo pipefail

program=$(realpath "$1")
image=$(realpath "$2")
seconds=${3:-10}
shift $(($# < 3 ? $# : 3))
rules=("$@")
((${#rules[@]} > 0)) || rules=(budget new exact)

work=$(mktemp -d)
socket="emberflow-pacing-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  # The server leaves its socket behind.
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
  rm -rf "$work"
}
trap cleanup EXIT
cp "$image" "$work/fire.dat"
# One server for all the runs: it stays when a run's session ends.
printf 'set -g status off\nset -g exit-empty off\n' >"$work/tmux.conf"

for rule in "${rules[@]}"; do
  case $rule in
    budget | exact) pacing="EMBERFLOW_TERM_PACING=$rule" ;;
    new) pacing="" ;;
    *)
      echo "unknown rule $rule (budget, new or exact)" >&2
      exit 2
      ;;
  esac
  stats="$work/stats-$rule"
  # timeout --foreground keeps the program in the terminal's foreground process group.
  tmux -L "$socket" -f "$work/tmux.conf" new-session -d -s pacing -x 160 -y 50 -c "$work" \
    "env -i PATH=/usr/bin:/bin TERM=tmux-256color LANG=C.UTF-8 COLORTERM=truecolor $pacing \
     EMBERFLOW_TERM_STATS=$stats timeout --foreground -s TERM $seconds $program; sleep 600"
  for _ in $(seq $((seconds * 10 + 300))); do
    [[ -s $stats ]] && break
    sleep 0.1
  done
  echo "$rule (load $(cut -d' ' -f1 /proc/loadavg)): $(cat "$stats" 2>/dev/null || echo 'no figures')"
  tmux -L "$socket" kill-session -t pacing 2>/dev/null || true
done
