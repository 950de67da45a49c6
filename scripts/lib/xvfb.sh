# Sourced: start_xvfb WORK_DIR starts an X server on a free display, exports DISPLAY and sets
# XVFB_PID (the caller kills it when done). Fails with a message when Xvfb is missing or does
# not start.
start_xvfb() {
  local work="$1"
  command -v Xvfb >/dev/null || { echo "needs Xvfb (scripts/deps.sh installs it)" >&2; return 1; }
  # Xvfb picks a free display and tells us which.
  Xvfb -displayfd 3 -screen 0 720x1280x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(cat "$work/display")"
}
