#!/usr/bin/env bash
# Runs emberflow-term in kitty and in xterm -ti vt340 on an X display and takes screenshots of the
# picture and of the text screen, as a user would see them; not a test by itself (it needs kitty,
# xterm, xdotool and ImageMagick's import, and a look at the pictures).
#   [XTERM_SIZE=COLUMNSxROWS] real_terminals.sh PROGRAM FIRE_DAT OUTPUT_FOLDER [DISPLAY]
# xterm has XTERM_SIZE cells of 6 x 13 pixels (160x50 unless given).
# Prints the program's figures (EMBERFLOW_TERM_STATS) and processor time for each terminal.
set -euo pipefail

program=$(realpath "$1")
image=$(realpath "$2")
out=$(realpath -m "$3")
display=${4:-:140}
mkdir -p "$out"
work=$(mktemp -d)
xvfb=""
cleanup() {
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if ! DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1; then
  Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
fi
export DISPLAY=$display
cp "$image" "$work/fire.dat"

# run_in NAME COMMAND...: the terminal runs the program, then waits to be closed.
run_in() {
  local name=$1
  shift
  cat >"$work/run-$name.sh" <<SCRIPT
#!/bin/bash
cd "$work"
TIMEFORMAT='processor time: user %U s, system %S s, in %R s'
{ time EMBERFLOW_TERM_STATS="$work/stats-$name" "$program" ; } 2>"$work/time-$name"
echo "status=\$?"
exec sleep 60
SCRIPT
  chmod +x "$work/run-$name.sh"
  "$@" "$work/run-$name.sh" >"$work/$name.log" 2>&1 &
  local terminal=$!
  for _ in $(seq 100); do [[ -s $work/stats-$name || -n $(xdotool search --pid "$terminal" 2>/dev/null) ]] && break; sleep 0.1; done
  sleep 5
  import -window root "$out/$name-picture.png"
  local window
  window=$(xdotool search --pid "$terminal" 2>/dev/null | head -1 || true)
  [[ -n $window ]] || window=$(xdotool search --class "$name" | head -1)
  xdotool mousemove 400 400
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key x
  for _ in $(seq 200); do [[ -s $work/time-$name ]] && break; sleep 0.1; done
  sleep 1
  import -window root "$out/$name-text.png"
  kill "$terminal" 2>/dev/null || true
  wait "$terminal" 2>/dev/null || true
  echo "$name: $(cat "$work/stats-$name" 2>/dev/null || echo 'no figures')"
  echo "$name: $(cat "$work/time-$name" 2>/dev/null || echo 'no time')"
  echo "$name: screenshots $out/$name-picture.png, $out/$name-text.png"
}

run_in kitty env LIBGL_ALWAYS_SOFTWARE=1 kitty --config NONE -o font_size=11 -o remember_window_size=no \
  -o initial_window_width=1400 -o initial_window_height=900
run_in xterm xterm -ti vt340 -geometry "${XTERM_SIZE:-160x50}+0+0" -e
