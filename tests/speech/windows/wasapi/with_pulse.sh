#!/usr/bin/env bash
# Runs a command (a Windows test under wine) beside a private PulseAudio server with two null
# sinks, which wine's audio driver offers as WASAPI render devices. The server is stopped and
# waited for afterwards.
set -euo pipefail
dir=$(mktemp -d)
mkdir -p "$dir/runtime"
export PULSE_RUNTIME_PATH="$dir/runtime" PULSE_STATE_PATH="$dir/state" PULSE_SERVER="unix:$dir/native"
# Off the session bus and the display: without a bus of its own it would try X11.
env -u DISPLAY DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-bus" pulseaudio -n --daemonize=no \
  --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
  -L "module-native-protocol-unix auth-anonymous=1 socket=$dir/native" \
  -L "module-null-sink sink_name=casse sink_properties=device.description=Casse" \
  -L "module-null-sink sink_name=cuffie sink_properties=device.description=Cuffie" \
  </dev/null >"$dir/pulseaudio.log" 2>&1 &
server=$!
stop() {
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  rm -rf "$dir"
}
trap stop EXIT
# Ready once a client gets through.
for _ in $(seq 1000); do
  pactl info >/dev/null 2>&1 && break
  kill -0 "$server" 2>/dev/null || { cat "$dir/pulseaudio.log" >&2; exit 1; }
  sleep 0.01
done
pactl set-default-sink casse
"$@"
