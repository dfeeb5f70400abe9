# What the install tests share: failing with a message, waiting for a condition, a scratch folder.

# fail MESSAGE...: the test fails with the message.
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# expect_equal WHAT ACTUAL EXPECTED
expect_equal() {
  [[ "$2" == "$3" ]] || fail "$1: got '$2', expected '$3'"
}

# wait_for DESCRIPTION COMMAND...: until the command succeeds; the deadline only stops a hang.
wait_for() {
  local what=$1 deadline=$((SECONDS + 60))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || fail "no $what after 60 seconds"
    sleep 0.05
  done
}

# A fresh, empty folder $work for this test, removed when it ends.
make_work() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/emberflow-install-test.XXXXXX")
  trap 'cleanup_work' EXIT
}
cleanup_work() {
  local status=$?
  [[ -n ${work_cleanup:-} ]] && eval "$work_cleanup"
  rm -rf "$work"
  return $status
}
