#!/usr/bin/env bash
# Runs a command with an X display: the current one when there is one, else a private Xvfb
# with openbox (always-on-top, focus and iconify need an EWMH window manager).
set -euo pipefail
if [ -n "${DISPLAY:-}" ] && [ -z "${WICKMERE_FORCE_XVFB:-}" ]; then
  exec "$@"
fi
rundir=$(mktemp -d)
cleanup() {
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "${x_pid:-}" ] && kill "$x_pid" 2>/dev/null || true
  rm -rf "$rundir"
}
trap cleanup EXIT
# -displayfd picks a free display number and tells us which.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$rundir/display" 2>"$rundir/xvfb.log" &
x_pid=$!
for _ in $(seq 100); do [ -s "$rundir/display" ] && break; sleep 0.05; done
[ -s "$rundir/display" ] || { cat "$rundir/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$rundir/display")"
openbox --sm-disable >"$rundir/openbox.log" 2>&1 &
wm_pid=$!
sleep 0.3
set +e
"$@"
status=$?
exit $status
