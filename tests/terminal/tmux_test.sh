#!/usr/bin/env bash
# Runs emberflow-term in a tmux pane, as a user in a terminal would, and checks one scenario:
#   tmux_test.sh PROGRAM FIRE_DAT SCENARIO
# Each run has its own tmux server (a private socket) that is killed however the test ends.
set -euo pipefail

program=$(realpath "$1")
image=$(realpath "$2")
scenario=$3

work=$(mktemp -d)
socket="emberflow-term-test-$scenario-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  # The server leaves its socket behind.
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
  # The pane's shell may still be writing its last file as the server goes.
  for _ in 1 2 3 4 5; do rm -rf "$work" 2>/dev/null && break; sleep 0.2; done
  return 0
}
trap cleanup EXIT

fail() {
  echo "FAIL ($scenario): $*" >&2
  echo "--- pane:" >&2
  tmux -L "$socket" capture-pane -p -t test 2>/dev/null | sed 's/^/| /' >&2 || true
  exit 1
}

t() { tmux -L "$socket" "$@"; }
pane() { t capture-pane -p -t test; }
pane_has() { pane | grep -q "$1"; }
pane_escapes() { t capture-pane -e -p -t test; }
# The pane's terminal modes, to be the same before and after the program.
modes() {
  t display -p -t test '#{alternate_on} #{cursor_flag} #{insert_flag} #{keypad_cursor_flag} #{keypad_flag} #{wrap_flag} #{origin_flag} #{mouse_any_flag}'
}

# wait_for DESCRIPTION SECONDS COMMAND...: until the command succeeds.
wait_for() {
  local what=$1 seconds=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    ((SECONDS < deadline)) || fail "timed out waiting for $what"
    sleep 0.1
  done
}

start_shell() {
  local columns=$1 rows=$2
  # A clean environment, but for the sanitizers' settings when the program is built with them.
  local keep=()
  for name in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
    if [[ -n ${!name:-} ]]; then keep+=("$name=${!name}"); fi
  done
  t -f /dev/null new-session -d -s test -x "$columns" -y "$rows" -c "$work" \
    "env -i PATH=/usr/bin:/bin HOME=$work TERM=tmux-256color LANG=C.UTF-8 PS1='$ ' ${keep[*]} bash --norc --noprofile"
  t set-option -t test status off
  wait_for "the shell" 10 pane_has '\$'
}

# Types a command line in the pane.
type_line() { t send-keys -t test -l "$1"; t send-keys -t test Enter; }

# Runs the program from the pane's shell with the settings saved before and after it, its pid in
# $work/pid. A script, not an interactive shell, which would drop the rest after a Ctrl+C.
run_program() {
  local environment=$1 arguments=${2:-}
  cp "$image" "$work/fire.dat"
  modes >"$work/modes-before"
  printf '%s\n' "stty -g >before" "$environment sh -c 'echo \$\$ >pid; exec $program $arguments'" 'echo status=$?' \
    "stty -g >after" >"$work/run.sh"
  type_line "bash run.sh"
}

picture_shown() {
  local text
  text=$(pane_escapes)
  # Many half-block cells, and the bright colours of flames among them.
  (($(grep -o '[▀▄]' <<<"$text" | wc -l) > 300)) && grep -Eq "$1" <<<"$text"
}

finished() { pane_has 'status=' && [[ -s $work/after ]]; }

expect_restored() {
  local status=$1
  wait_for "the program to end" 20 finished
  pane_has "status=$status\$" || fail "expected status $status, pane says $(pane | grep -o 'status=[0-9]*')"
  cmp -s "$work/before" "$work/after" || fail "terminal settings changed: $(cat "$work/before") -> $(cat "$work/after")"
  local before after
  before=$(cat "$work/modes-before")
  after=$(modes)
  [[ $before == "$after" ]] || fail "terminal modes changed: '$before' -> '$after'"
}

TRUE_FLAME='38;2;2[0-9][0-9];[0-9]+;[0-9]+m'
PALETTE_FLAME='38;5;(2[0-2][0-9]|1[6-9][0-9])m'

case $scenario in
  run)
    # The picture, a key that starts the run-out, the credit line fading in, and the shell back.
    start_shell 160 50
    run_program "COLORTERM=truecolor"
    wait_for "the picture" 15 picture_shown "$TRUE_FLAME"
    [[ $(t display -p -t test '#{alternate_on} #{cursor_flag}') == "1 0" ]] || fail "not on the alternate screen with the cursor hidden"
    t send-keys -t test x
    wait_for "the credit line" 15 pane_has 'emberflow, fire in C++'
    expect_restored 0
    # The page is centred in the 160 x 50 pane: rows 12 to 36, columns 40 to 119, on black.
    credit_row=$(pane | grep -n 'emberflow, fire in C++' | cut -d: -f1)
    [[ $credit_row == 25 ]] || fail "credit line on row $credit_row, not 25"
    line=$(pane | sed -n 25p)
    [[ ${line:0:54} == "$(printf '%54s' '')" && ${line:54:9} == "emberflow" ]] || fail "credit line not at column 54: '$line'"
    # It stays in the last grey of the fade (38 of 63, 154 of 255) on black; below the page, the shell goes on.
    pane_escapes | sed -n 25p | grep -Eq '48;2;0;0;0m +.\[38;2;154;154;154memberflow' || fail "credit line not grey on black"
    [[ $(pane | sed -n 38p) == "status=0" ]] || fail "the cursor was not left below the page, on row 37"
    ;;
  palette256)
    # Without COLORTERM the picture is in the 256-colour palette.
    start_shell 120 40
    run_program "env -u COLORTERM"
    wait_for "the picture" 15 picture_shown "$PALETTE_FLAME"
    if pane_escapes | grep -q '[34]8;2;'; then fail "24-bit colours without COLORTERM"; fi
    t send-keys -t test q
    expect_restored 0
    ;;
  sigterm | sighup | sigint | sigsegv | sigabrt)
    # Ended by a signal in the middle of the picture: the terminal is put back all the same.
    start_shell 100 30
    run_program "COLORTERM=truecolor"
    wait_for "the picture" 15 picture_shown "$TRUE_FLAME"
    signal=${scenario#sig}
    kill -"${signal^^}" "$(cat "$work/pid")"
    expect_restored $((128 + $(kill -l "${signal^^}")))
    ;;
  ctrl-c)
    start_shell 100 30
    run_program "COLORTERM=truecolor"
    wait_for "the picture" 15 picture_shown "$TRUE_FLAME"
    # Read as a key, Ctrl+C ends the program as SIGINT does: status 130.
    t send-keys -t test C-c
    expect_restored 130
    ;;
  title)
    # Nothing the program sends may become the pane's title: tmux takes the kitty graphics query
    # and kitty images for one. Inside tmux told by TERM (the pane's shell here has no TMUX), and
    # by TMUX with another TERM; --kitty says in one line that it cannot be used there.
    start_shell 100 30
    title=$(t display -p -t test '#{pane_title}')
    tmux_value="$(t display -p -t test '#{socket_path},#{pid},#{session_id}' | tr -d '$')"
    runs=("COLORTERM=truecolor" "TMUX=$tmux_value TERM=xterm-256color COLORTERM=truecolor")
    for environment in "${runs[@]}"; do
      rm -f "$work/after"
      t send-keys -t test clear Enter
      run_program "$environment"
      wait_for "the picture ($environment)" 15 picture_shown "$TRUE_FLAME"
      t send-keys -t test q
      expect_restored 0
      [[ $(t display -p -t test '#{pane_title}') == "$title" ]] ||
        fail "the title became '$(t display -p -t test '#{pane_title}')' ($environment)"
    done
    for environment in "${runs[@]}"; do
      rm -f "$work/after"
      t send-keys -t test clear Enter
      run_program "$environment" --kitty
      expect_restored 1
      pane_has '^emberflow-term: kitty graphics are not used inside tmux or screen; try --blocks$' ||
        fail "no line for --kitty ($environment)"
      [[ $(t display -p -t test '#{pane_title}') == "$title" ]] ||
        fail "the title became '$(t display -p -t test '#{pane_title}')' with --kitty ($environment)"
    done
    ;;
  timeout)
    # Under timeout the program is in a process group of its own, in the background: it stops as
    # it takes the terminal over. timeout, sent SIGTERM, passes it on with SIGCONT: the program
    # must end, giving the terminal back without being stopped again.
    start_shell 100 30
    cp "$image" "$work/fire.dat"
    modes >"$work/modes-before"
    cat >"$work/run.sh" <<EOF
stty -g >before
timeout 600 $program & waiter=\$!
stopped() {
  for stat in /proc/[0-9]*/stat; do
    read -r _ _ state parent _ <"\$stat" 2>/dev/null && [ "\$parent" = \$waiter ] && [ "\$state" = T ] && return
  done
  return 1
}
until stopped; do sleep 0.05; done
kill -TERM \$waiter
wait \$waiter
echo status=\$?
stty -g >after
EOF
    type_line "bash run.sh"
    expect_restored 143
    ;;
  small)
    # Too small a terminal shows a note and the demo goes on; made larger, it shows the picture.
    start_shell 30 10
    run_program "COLORTERM=truecolor"
    wait_for "the note" 15 pane_has 'emberflow needs a terminal o'
    [[ $(t display -p -t test '#{alternate_on}') == 1 ]] || fail "the note is not on the alternate screen"
    t resize-window -t test -x 90 -y 30
    wait_for "the picture after the resize" 15 picture_shown "$TRUE_FLAME"
    if pane_has 'emberflow needs'; then fail "the note stayed"; fi
    t resize-window -t test -x 35 -y 11
    wait_for "the note again" 15 pane_has 'emberflow needs a terminal'
    t send-keys -t test Escape
    expect_restored 0
    ;;
  suspend)
    # Ctrl+Z in an interactive shell: the terminal as it was, the picture back after fg, and the
    # keys typed once the run-out has begun left for the shell.
    start_shell 100 30
    cp "$image" "$work/fire.dat"
    type_line "stty -g >before"
    modes >"$work/modes-before"
    type_line "COLORTERM=truecolor $program"
    wait_for "the picture" 15 picture_shown "$TRUE_FLAME"
    t send-keys -t test C-z
    wait_for "the shell to say it stopped" 15 pane_has 'Stopped'
    [[ $(modes) == "$(cat "$work/modes-before")" ]] || fail "terminal modes while stopped: '$(modes)'"
    type_line "stty -g >during"
    wait_for "the settings" 10 test -s "$work/during"
    cmp -s "$work/before" "$work/during" || fail "terminal settings while stopped: $(cat "$work/during")"
    type_line "fg"
    wait_for "the picture after fg" 15 picture_shown "$TRUE_FLAME"
    [[ $(t display -p -t test '#{alternate_on} #{cursor_flag}') == "1 0" ]] || fail "not on the alternate screen after fg"
    t send-keys -t test x
    type_line 'echo typed-$((6*7))'
    wait_for "the credit line" 15 pane_has 'emberflow, fire in C++'
    wait_for "the typed line to run in the shell" 15 pane_has '^typed-42$'
    ;;
  missing-image)
    start_shell 80 24
    modes >"$work/modes-before"
    printf '%s\n' "stty -g >before" "$program" 'echo status=$?' "stty -g >after" >"$work/run.sh"
    type_line "bash run.sh"
    expect_restored 1
    [[ $(pane | sed -n 1p) == "fire.dat not found" ]] || fail "no message on the first row"
    pane_has "^emberflow-term: found no fire.dat: looked for it as " || fail "standard error does not name the files"
    ;;
  *)
    echo "unknown scenario $scenario" >&2
    exit 2
    ;;
esac
echo "ok ($scenario)"
