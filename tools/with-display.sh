#!/usr/bin/env bash
# Runs a command with an X display: the current one when there is one, else a private Xvfb
# with openbox (always-on-top, focus and iconify need an EWMH window manager).
#   tools/with-display.sh [--announce] COMMAND...
# With --announce, a command started on a private display is named on standard error, with the
# display it runs on and how to stop it (`make run` on a machine without a screen).
set -euo pipefail
announce=
if [ "${1:-}" = --announce ]; then
  announce=1
  shift
fi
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
if [ -z "$announce" ]; then
  "$@"
  exit $?
fi
# Started in the background so that its process id can be named; Ctrl+C, a hang-up or a
# termination of this script are passed on to it as a termination request.
"$@" &
child=$!
trap 'kill -TERM "$child" 2>/dev/null' INT TERM HUP
echo "No display here: $(basename "$1") runs on the virtual display $DISPLAY (Xvfb + openbox)," \
  "which nothing shows. Stop it with Ctrl+C, or from another terminal with: kill $child" >&2
while :; do
  wait "$child"
  status=$?
  # wait returns early (above 128) when a trapped signal arrives; the child may still run.
  kill -0 "$child" 2>/dev/null || break
done
exit $status
