#!/usr/bin/env bash
# Where an installed program finds fire.dat: the folder it is started in first, then the data
# folder beside its own bin folder, in a copy of the installed prefix (a moved prefix, so nothing
# of the build's own paths can help). Each case sets up the two folders, runs the program and says
# which picture it loaded, or that it found none.
#   lookup_test.sh record|term|window PREFIX BUILD OTHER_IMAGE
set -euo pipefail
source "$(dirname "$0")/lib.sh"
kind=$1 prefix=$2 build=$3
make_work

moved=$work/moved
cp -a "$prefix" "$moved"
data=$moved/share/emberflow
shipped=$work/shipped.dat other=$work/other.dat
cp "$data/fire.dat" "$shipped"
cp "$4" "$other"
cwd=$work/cwd

# arrange CWD DATA: what the current folder and the data folder hold (none, shipped, other, folder).
arrange() {
  rm -rf "$cwd" "$data/fire.dat"
  mkdir -p "$cwd"
  case $1 in
    shipped | other) cp "$work/$1.dat" "$cwd/fire.dat" ;;
    folder) mkdir "$cwd/fire.dat" ;;
  esac
  case $2 in
    shipped | other) cp "$work/$2.dat" "$data/fire.dat" ;;
  esac
}

# ---- emberflow-record: the trace tells which picture was loaded ---------------------------------

frames=5
# The trace of each picture, from the build's own recorder given the file exactly.
for picture in shipped other; do
  "$build/emberflow-record" --frames $frames --image "$work/$picture.dat" --trace "$work/expected-$picture"
done
cmp -s "$work/expected-shipped" "$work/expected-other" && fail "the two pictures give the same trace"

# run_record PROGRAM ARGS...: status, stdout and stderr of one run in $cwd, and its trace.
run_record() {
  rm -f "$work/trace"
  set +e
  (cd "$cwd" && "$@" --frames $frames --trace "$work/trace" >"$work/out" 2>"$work/err")
  status=$?
  set -e
}

# The loaded picture: shipped, other, or none (with "fire.dat not found" and no frames; the
# recorder then writes no trace at all).
loaded_by_trace() {
  if cmp -s "$work/trace" "$work/expected-shipped"; then echo shipped
  elif cmp -s "$work/trace" "$work/expected-other"; then echo other
  elif [[ ! -s "$work/trace" && $(cat "$work/out") == "fire.dat not found" ]]; then echo none
  else echo "something else (status $status, stdout '$(cat "$work/out")')"
  fi
}

record_cases() {
  local tried="emberflow-record: found no fire.dat: looked for it as $cwd/fire.dat and $data/fire.dat; nothing is written"
  mkdir -p "$work/links" "$moved/libexec/xscreensaver"
  ln -sf "$moved/bin/emberflow-record" "$work/links/emberflow-record"
  # A relative link such as the package's libexec/xscreensaver/emberflow.
  ln -sf ../../bin/emberflow-record "$moved/libexec/xscreensaver/emberflow-record"
  # description|current folder|data folder|how it is started|picture loaded|stderr
  local cases=(
    "the current folder has it|shipped|none|plain|shipped|"
    "only the data folder has it|none|other|plain|other|"
    "both have it: the current folder's wins|shipped|other|plain|shipped|"
    "a folder named fire.dat is passed over|folder|other|plain|other|"
    "neither has it|none|none|plain|none|$tried"
    "a folder named fire.dat and no data|folder|none|plain|none|$tried"
    "--image names exactly one file|none|other|image|none|emberflow-record: fire.dat cannot be read: No such file or directory; nothing is written"
    "--image with a path is taken as it is|none|none|image-other|other|"
    "started through a symbolic link to bin|none|other|link|other|"
    "started through a relative link from libexec/xscreensaver|none|other|hack-link|other|"
  )
  local failures=0 entry description here there how picture err
  for entry in "${cases[@]}"; do
    IFS='|' read -r description here there how picture err <<<"$entry"
    arrange "$here" "$there"
    case $how in
      plain) run_record "$moved/bin/emberflow-record" ;;
      image) run_record "$moved/bin/emberflow-record" --image fire.dat ;;
      image-other) run_record "$moved/bin/emberflow-record" --image "$other" ;;
      link) run_record "$work/links/emberflow-record" ;;
      hack-link) run_record "$moved/libexec/xscreensaver/emberflow-record" ;;
    esac
    local got expected_status=0
    got=$(loaded_by_trace)
    [[ $picture == none ]] && expected_status=1
    if [[ $got != "$picture" || $status != "$expected_status" || $(cat "$work/err") != "$err" ]]; then
      echo "FAIL: $description: loaded $got (expected $picture), status $status (expected $expected_status), stderr '$(cat "$work/err")' (expected '$err')"
      failures=$((failures + 1))
    fi
  done
  ((failures == 0)) || fail "$failures of the cases above"
}

# ---- emberflow-term in tmux: the demo runs to its credit line, or the message shows --------------

term_cases() {
  # A server of its own for each case: tmux 3.3 can fail to start a server on a socket whose
  # server has only just been killed ("server exited unexpectedly").
  # (socket is global, for the cleanup on exit to see the last one.)
  local n=0
  socket="emberflow-install-test-$$-0"
  work_cleanup='tmux -L "$socket" kill-server 2>/dev/null || true; rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"'
  printf 'set -g status off\n' >"$work/tmux.conf"
  local cases=(
    "the current folder has it|shipped|none|plain|demo"
    "only the data folder has it|none|other|plain|demo"
    "neither has it|none|none|plain|message"
    "--image names exactly one file|none|other|image|message"
    "--image with a path is taken as it is|none|none|image-other|demo"
  )
  local failures=0 entry description here there how expected args
  for entry in "${cases[@]}"; do
    IFS='|' read -r description here there how expected <<<"$entry"
    n=$((n + 1))
    socket="emberflow-install-test-$$-$n"
    arrange "$here" "$there"
    args=""
    [[ $how == image ]] && args="--image fire.dat"
    [[ $how == image-other ]] && args="--image '$other'"
    rm -f "$work/status"
    # The pane stays open after the program, for its last page to be read.
    printf '%s\n' "'$moved/bin/emberflow-term' $args" "echo \$? >'$work/status'" "read -r" >"$work/run.sh"
    tmux -L "$socket" -f "$work/tmux.conf" new-session -d -s lookup -x 80 -y 24 -c "$cwd" "bash '$work/run.sh'"
    # The picture is up (the alternate screen) or the program has already ended.
    started() { [[ -s $work/status || $(tmux -L "$socket" display -p -t lookup '#{alternate_on}') == 1 ]]; }
    wait_for "start of emberflow-term ($description)" started
    # A key typed while the program still reads the terminal's answers to its start-up queries (on
    # the alternate screen too) is not taken for a key: it is typed again, every half second, for
    # as long as the picture is up, until one starts the run-out and the text screen comes.
    local polls=0
    ended() {
      [[ -s $work/status ]] && return 0
      if ((polls++ % 10 == 0)) && [[ $(tmux -L "$socket" display -p -t lookup '#{alternate_on}') == 1 ]]; then
        tmux -L "$socket" send-keys -t lookup x
      fi
      return 1
    }
    wait_for "end of emberflow-term ($description)" ended
    # tmux may still be reading the program's last bytes when the status is written.
    local got
    last_page() {
      local pane
      pane=$(tmux -L "$socket" capture-pane -p -t lookup)
      if grep -q "emberflow, fire in C++" <<<"$pane"; then got=demo
      elif [[ $(head -1 <<<"$pane") == "fire.dat not found" ]]; then got=message
      else return 1
      fi
    }
    wait_for "credit line or message ($description)" last_page
    local expected_status=0
    [[ $expected == message ]] && expected_status=1
    if [[ $got != "$expected" || $(cat "$work/status") != "$expected_status" ]]; then
      echo "FAIL: $description: $got (expected $expected), status $(cat "$work/status") (expected $expected_status)"
      failures=$((failures + 1))
    fi
    tmux -L "$socket" kill-server 2>/dev/null || true
    rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
  done
  ((failures == 0)) || fail "$failures of the cases above"
}

# ---- emberflow under Xvfb: the window shows only once fire.dat is loaded -------------------------

window_cases() {
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  local xvfb=$!
  exec 3>&-
  work_cleanup="kill $xvfb 2>/dev/null || true"
  wait_for "display from Xvfb" test -s "$work/display"
  export DISPLAY=:$(cat "$work/display")
  unset WAYLAND_DISPLAY
  # Borderless fullscreen is the window manager's to grant; openbox runs --startup once it manages.
  printf '%s\n' '<?xml version="1.0"?><openbox_config xmlns="http://openbox.org/3.4/rc"><keyboard/></openbox_config>' \
    >"$work/openbox.xml"
  openbox --config-file "$work/openbox.xml" --startup "touch $work/managing" >"$work/openbox.log" 2>&1 &
  local openbox=$!
  work_cleanup="kill $openbox 2>/dev/null || true; kill $xvfb 2>/dev/null || true"
  wait_for "window manager" test -e "$work/managing"
  # description|current folder|data folder|arguments|expected: message, or the window's size|the
  # program started, as a path in the prefix (bin/emberflow when empty)
  local cases=(
    "the current folder has it|shipped|none||640x480"
    "only the data folder has it|none|other||640x480"
    "neither has it|none|none||message"
    "--image names exactly one file|none|other|--image fire.dat|message"
    "--image with a path is taken as it is|none|none|--image $other|640x480"
    "--fullscreen fills the screen|none|other|--fullscreen|800x600"
    "started through the installed link for xscreensaver|none|other||640x480|libexec/xscreensaver/emberflow"
  )
  local failures=0 entry description here there args expected program pid got window want
  for entry in "${cases[@]}"; do
    IFS='|' read -r description here there args expected program <<<"$entry"
    arrange "$here" "$there"
    # shellcheck disable=SC2086
    (cd "$cwd" && exec "$moved/${program:-bin/emberflow}" $args >"$work/out" 2>"$work/err") &
    pid=$!
    shown() { window=$(xdotool search --onlyvisible --name '^emberflow$' 2>/dev/null | head -1) && [[ -n $window ]]; }
    ended() { ! kill -0 "$pid" 2>/dev/null; }
    wait_for "window or end of emberflow ($description)" eval 'shown || ended'
    # Without an image the program ends with status 1 and opens no window.
    got=message want=1
    if ! ended; then
      sized() {
        eval "$(xdotool getwindowgeometry --shell "$window")"
        got="${WIDTH}x${HEIGHT}"
        [[ $got == "$expected" ]]
      }
      # The window may take a moment to reach its size; a wrong size ends in the deadline's failure.
      if [[ $expected == message ]]; then sized || true; else wait_for "window of $expected ($description)" sized; fi
      # A background job of a script ignores SIGINT; SIGTERM ends the window, with 128 + 15.
      kill -TERM "$pid"
      want=143
    fi
    set +e
    wait "$pid"
    status=$?
    set -e
    [[ $got == message && $(cat "$work/out") != "fire.dat not found" ]] && got="no window and no message"
    if [[ $got != "$expected" || $status != "$want" ]]; then
      echo "FAIL: $description: $got (expected $expected), status $status (expected $want), stderr '$(cat "$work/err")'"
      failures=$((failures + 1))
    fi
  done
  ((failures == 0)) || fail "$failures of the cases above"
}

"${kind}_cases"
echo "all $kind cases as expected"
