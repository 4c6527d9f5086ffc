#!/usr/bin/env bash
# A private PulseAudio server in a folder of its own, without a sound card: two null sinks,
# "speakers" (the default output; what was played can be recorded from speakers.monitor) and
# "mic" (whatever is played into it with `paplay -d mic` is what the default input captures;
# norewinds=1: an idle null sink otherwise renders up to 2 s ahead, and every capture of its
# monitor would start that late, which a real microphone never does).
# ALSA's default device is routed to the server, so a program that plays and records through
# PortAudio on ALSA uses it as it would use a desktop's sound server.
#
#   scripts/pulse-server.sh start DIR [IDLE_SECONDS]
#       Starts the server (or finds it running) and prints the environment a client needs, one
#       NAME=VALUE a line:  eval "export $(scripts/pulse-server.sh start /tmp/qv-pulse)"
#       With IDLE_SECONDS the server ends by itself after that long without a client;
#       PULSE_SERVER_LOG_LEVEL=debug makes its log (DIR/pa.log) tell more.
#   scripts/pulse-server.sh stop DIR
#       Ends the server of that folder (nothing happens when none runs).
# Exits 1 (with the reason on stderr) when the server does not start.
set -euo pipefail

command=${1:-}
dir=${2:-}
if [ -z "$command" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR [IDLE_SECONDS]" >&2
  exit 2
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

export XDG_RUNTIME_DIR="$dir/run"
export PULSE_SERVER="unix:$dir/run/pulse/native"
export PULSE_COOKIE="$dir/cookie"
export PULSE_CLIENTCONFIG="$dir/client.conf"
export ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$dir/asoundrc"
server_env() {
  for name in XDG_RUNTIME_DIR PULSE_SERVER PULSE_COOKIE PULSE_CLIENTCONFIG ALSA_CONFIG_PATH; do
    printf '%s=%s\n' "$name" "${!name}"
  done
}
running() { HOME="$dir/home" pactl info >/dev/null 2>&1; }

case "$command" in
stop)
  if [ -f "$dir/run/pulse/pid" ]; then
    pid=$(cat "$dir/run/pulse/pid" 2>/dev/null || true)
    if [ -n "$pid" ] && kill "$pid" 2>/dev/null; then
      for _ in $(seq 1 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    fi
  fi
  exit 0
  ;;
start) ;;
*)
  echo "usage: $0 start|stop DIR [IDLE_SECONDS]" >&2
  exit 2
  ;;
esac

if ! command -v pulseaudio >/dev/null || ! command -v pactl >/dev/null; then
  echo "pulseaudio and pactl are not installed (scripts/install-deps.sh installs them)" >&2
  exit 1
fi
if [ ! -e /usr/lib/x86_64-linux-gnu/alsa-lib/libasound_module_pcm_pulse.so ] &&
   ! ls /usr/lib/*/alsa-lib/libasound_module_pcm_pulse.so >/dev/null 2>&1; then
  echo "the ALSA plug-in for PulseAudio (libasound2-plugins) is not installed" >&2
  exit 1
fi

mkdir -p "$dir/run" "$dir/home"
chmod 700 "$dir/run"
cat > "$dir/default.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1
load-module module-null-sink sink_name=speakers rate=44100
load-module module-null-sink sink_name=mic rate=44100 channels=1 norewinds=1
set-default-sink speakers
set-default-source mic.monitor
PA
# Clients never start a server of their own: without this one they fail.
printf 'autospawn = no\n' > "$dir/client.conf"
printf 'pcm.!default { type pulse }\nctl.!default { type pulse }\n' > "$dir/asoundrc"

if ! running; then
  idle=${3:--1}
  HOME="$dir/home" pulseaudio --daemonize=yes --exit-idle-time="$idle" -n -F "$dir/default.pa" \
    --use-pid-file=yes ${PULSE_SERVER_LOG_LEVEL:+--log-level=$PULSE_SERVER_LOG_LEVEL} --log-target=file:"$dir/pa.log" 2>>"$dir/start.log" || true
  for _ in $(seq 1 120); do running && break; sleep 0.25; done
fi
if ! running; then
  echo "the PulseAudio server did not start; its log: $dir/pa.log" >&2
  tail -n 5 "$dir/pa.log" "$dir/start.log" >&2 2>/dev/null || true
  exit 1
fi
server_env
