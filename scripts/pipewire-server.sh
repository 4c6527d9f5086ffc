#!/usr/bin/env bash
# A private PipeWire server in a folder of its own, without a sound card and without systemd:
# pipewire, the session manager wireplumber and pipewire-pulse (the PulseAudio protocol, which
# most desktops with PipeWire serve), on a D-Bus session bus of their own. Two null sinks as on
# the private PulseAudio server (scripts/pulse-server.sh): "speakers" (the default output; what
# was played can be recorded from speakers.monitor) and "mic" (whatever is played into it with
# `paplay -d mic` is what the default input, mic.monitor, captures). ALSA's default device goes
# to the server through ALSA's PulseAudio plug-in.
#
#   scripts/pipewire-server.sh start DIR [OWNER_PID]
#       Starts the server (or finds it running) and prints the environment a client needs, one
#       NAME=VALUE a line. With OWNER_PID the server ends by itself once that process has ended.
#   scripts/pipewire-server.sh stop DIR
#       Ends the server of that folder (nothing happens when none runs).
# Exits 1 (with the reason on stderr) when the server does not start.
set -euo pipefail

command=${1:-}
dir=${2:-}
if [ -z "$command" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR [OWNER_PID]" >&2
  exit 2
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

export XDG_RUNTIME_DIR="$dir/run"
export PIPEWIRE_RUNTIME_DIR="$dir/run"
export PULSE_SERVER="unix:$dir/run/pulse/native"
export PULSE_CLIENTCONFIG="$dir/client.conf"
export ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$dir/asoundrc"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/run/bus"
export HOME="$dir/home" XDG_CONFIG_HOME="$dir/config" XDG_STATE_HOME="$dir/state"
# No real-time kit on a machine without a desktop session.
export DISABLE_RTKIT=1
server_env() {
  for name in XDG_RUNTIME_DIR PIPEWIRE_RUNTIME_DIR PULSE_SERVER PULSE_CLIENTCONFIG ALSA_CONFIG_PATH; do
    printf '%s=%s\n' "$name" "${!name}"
  done
}
running() { pactl info >/dev/null 2>&1; }

stop_server() {
  if [ -f "$dir/pids" ]; then
    # Last started first: pipewire-pulse, wireplumber, pipewire, the bus.
    for pid in $(tac "$dir/pids"); do kill "$pid" 2>/dev/null || true; done
    for pid in $(cat "$dir/pids"); do
      for _ in $(seq 1 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    done
    rm -f "$dir/pids"
  fi
}

case "$command" in
stop)
  stop_server
  exit 0
  ;;
start) ;;
*)
  echo "usage: $0 start|stop DIR [OWNER_PID]" >&2
  exit 2
  ;;
esac

for program in pipewire wireplumber pipewire-pulse pactl dbus-daemon; do
  if ! command -v "$program" >/dev/null; then
    echo "$program is not installed (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
done
if ! ls /usr/lib/*/alsa-lib/libasound_module_pcm_pulse.so >/dev/null 2>&1; then
  echo "the ALSA plug-in for PulseAudio (libasound2-plugins) is not installed" >&2
  exit 1
fi

mkdir -p "$dir/run" "$dir/home" "$dir/config" "$dir/state"
chmod 700 "$dir/run"
printf 'autospawn = no\n' > "$dir/client.conf"
printf 'pcm.!default { type pulse }\nctl.!default { type pulse }\n' > "$dir/asoundrc"

# Runs a program in the background with its output in DIR/NAME.log and notes its process id.
launch() {
  local name=$1; shift
  "$@" >"$dir/$name.log" 2>&1 </dev/null &
  echo $! >> "$dir/pids"
}

if ! running; then
  stop_server
  dbus-daemon --session --fork --address="$DBUS_SESSION_BUS_ADDRESS" --print-pid=3 3>>"$dir/pids" >/dev/null
  launch pipewire pipewire
  for _ in $(seq 1 100); do [ -S "$dir/run/pipewire-0" ] && break; sleep 0.05; done
  launch wireplumber wireplumber
  launch pipewire-pulse pipewire-pulse
  for _ in $(seq 1 120); do running && break; sleep 0.25; done
  if running; then
    pactl load-module module-null-sink sink_name=speakers rate=44100 >/dev/null
    pactl load-module module-null-sink sink_name=mic rate=44100 channels=1 >/dev/null
    # The session manager takes a moment to see the new sinks before they can be the defaults.
    for _ in $(seq 1 80); do
      pactl set-default-sink speakers 2>/dev/null || true
      pactl set-default-source mic.monitor 2>/dev/null || true
      [ "$(pactl get-default-sink 2>/dev/null)" = speakers ] &&
        [ "$(pactl get-default-source 2>/dev/null)" = mic.monitor ] && break
      sleep 0.1
    done
  fi
fi
if ! running || [ "$(pactl get-default-source 2>/dev/null)" != mic.monitor ]; then
  echo "the PipeWire server did not start; its logs: $dir/*.log" >&2
  tail -n 5 "$dir"/*.log >&2 2>/dev/null || true
  stop_server
  exit 1
fi
owner=${3:-}
if [ -n "$owner" ]; then
  # Ends the server once its owner has gone, should the owner die without stopping it.
  (while kill -0 "$owner" 2>/dev/null; do sleep 2; done; "$0" stop "$dir") >/dev/null 2>&1 </dev/null &
  disown
fi
server_env
