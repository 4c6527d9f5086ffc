#!/usr/bin/env bash
# Installs what Quorvel needs to build, run and test on Debian 12, and only what is missing.
# Safe to run again: when everything is present it changes nothing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libgl-dev
  portaudio19-dev libasound2-dev
  # Global hot keys (key grabs through xcb); XTest lets the tests type on the X server.
  libxcb1-dev libxcb-keysyms1-dev libxcb-xtest0-dev
  libvorbis-dev libogg-dev libjpeg-dev
  libmp3lame-dev libmpg123-dev libsoxr-dev libsndfile1-dev
  libgtest-dev libgmock-dev libbenchmark-dev vorbis-tools
  xvfb xauth xdg-utils fonts-dejavu-core
  # Reference tools the conversion tests compare against.
  lame mpg123 sox
  # The fuzz entries (scripts/fuzz.sh): clang with its libFuzzer and sanitizer runtimes, and
  # llvm-symbolizer for readable reports.
  clang clang-14 libclang-rt-14-dev llvm
  # A private sound server for the playback and recording tests, and speech to record.
  pulseaudio pulseaudio-utils libasound2-plugins espeak-ng
  # The same tests on PipeWire, which most desktops run (with its PulseAudio protocol server and
  # session manager; not pipewire-alsa, which conflicts with pulseaudio), on a D-Bus of its own.
  pipewire pipewire-pulse wireplumber dbus
  # Driving the window under Xvfb by hand and in the screen tests.
  xdotool imagemagick x11-apps
  # Reading back the PDF the print tests write (pdftotext, pdfinfo).
  poppler-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
