# Sourced by the shell test scripts: waits for a state instead of a fixed
# time, and an exit status CTest reads right.

# poll_until SECONDS COMMAND...: runs COMMAND until it succeeds; status 1
# when SECONDS have passed first. The deadline guards against a hang only:
# a loaded machine (the suite runs in parallel, sanitizer builds are slow)
# may take long to reach a state.
poll_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1  # between two looks at the state
  done
}

# waits_in PIDFILE PATTERN: the process whose id PIDFILE holds sleeps in a
# kernel function matching the extended regular expression PATTERN (from
# /proc/PID/wchan: "pipe_read" on an empty pipe, "do_sys_poll" in poll).
waits_in() {
  local pid
  pid="$(cat "$1" 2>/dev/null)" || return 1
  [ -n "$pid" ] && grep -qE -- "$2" "/proc/$pid/wchan" 2>/dev/null
}

# end_script_with CLEANUP: the EXIT trap. CLEANUP runs, then the script ends
# with 0 when it passed and 1 otherwise, whatever status ended it: a command
# failing under set -e, or an unset variable under set -u, has a status of
# its own, and CTest reads 77 as skipped. A script skips (exit 77) before it
# sets this trap.
end_script_with() {
  trap '__status=$?; '"$1"' || true; [ "$__status" = 0 ] || exit 1' EXIT
}
