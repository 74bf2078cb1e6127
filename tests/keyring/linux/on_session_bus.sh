#!/usr/bin/env bash
# Runs a test program on a private session bus in fresh folders, with the Secret Service a
# scenario asks for:
#   keyring   an unlocked desktop keyring (gnome-keyring-daemon --unlock)
#   none      no Secret Service at all: the bus's service folder is empty, so nothing starts
#             one on demand (plain dbus-run-session would start a keyring by itself)
#   wedged    a keyring that owns the service's name and never answers (stopped)
#   on_session_bus.sh SCENARIO PROGRAM [ARGS...]
# Whatever it starts ends with it.
set -euo pipefail

if [ "${1:-}" = --inside ]; then
  shift
  scenario=$1
  shift
  case "$scenario" in
    keyring)
      printf %s wickmere-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
      exec "$@"
      ;;
    none)
      exec "$@"
      ;;
    wedged)
      gnome-keyring-daemon --foreground --components=secrets >/dev/null 2>&1 &
      keyring=$!
      end_keyring() {
        kill -CONT "$keyring" 2>/dev/null || true
        kill "$keyring" 2>/dev/null || true
        wait "$keyring" 2>/dev/null || true
      }
      trap end_keyring EXIT
      owned=
      for _ in $(seq 200); do
        if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
          org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
          grep -q 'boolean true'; then
          owned=1
          break
        fi
        sleep 0.05
      done
      [ -n "$owned" ] || { echo "the keyring did not take the Secret Service's name" >&2; exit 1; }
      kill -STOP "$keyring"
      set +e
      "$@"
      status=$?
      exit $status
      ;;
    *)
      echo "unknown scenario $scenario" >&2
      exit 2
      ;;
  esac
fi

scenario=$1
shift
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export HOME="$root/home" XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data"
export XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$root/services"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS
# No display: nothing may reach a bus of the desktop the tests run on.
unset DISPLAY WAYLAND_DISPLAY

bus=()
if [ "$scenario" != keyring ]; then
  cat >"$root/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$root</listen>
  <servicedir>$root/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  bus=(--config-file="$root/bus.conf")
fi
dbus-run-session "${bus[@]}" -- "$0" --inside "$scenario" "$@"
