#!/usr/bin/env bash
# Installs what Quorvel needs on Debian 12, and only what is missing. Never removes a package: a
# package that could only come in by removing another (PulseAudio beside a desktop's PipeWire) is
# left out and said so.
#   scripts/install-deps.sh run    what building and running the program needs
#   scripts/install-deps.sh test   that, and what the tests, the sanitizer build and the fuzz
#                                  entries need (the default)
# Safe to run again: when everything is present it changes nothing.
set -euo pipefail
profile=${1:-test}

run_packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libgl-dev
  portaudio19-dev libasound2-dev
  # Global hot keys (key grabs through xcb).
  libxcb1-dev libxcb-keysyms1-dev
  libvorbis-dev libogg-dev libjpeg-dev
  libmp3lame-dev libmpg123-dev libsoxr-dev libsndfile1-dev
  # Opening web links and handing e-mail to the desktop; a font; a virtual X server when there
  # is no display.
  xdg-utils fonts-dejavu-core xvfb xauth
)
test_packages=(
  # XTest lets the tests type on the X server.
  libxcb-xtest0-dev
  libgtest-dev libgmock-dev libbenchmark-dev vorbis-tools
  # Reference tools the conversion tests compare against.
  lame mpg123 sox
  # The sanitizer build and the fuzz entries: clang with its libFuzzer and sanitizer runtimes,
  # llvm-symbolizer for readable reports, and LLVM's linker.
  clang clang-14 libclang-rt-14-dev llvm lld
  # Private sound servers for the playback and recording tests (PipeWire with its PulseAudio
  # protocol server and session manager on a D-Bus of its own, and PulseAudio where it can be
  # installed), the ALSA plug-in that reaches them, and speech to record.
  pipewire pipewire-pulse wireplumber dbus pulseaudio-utils libasound2-plugins espeak-ng
  pulseaudio
  # Driving the window under Xvfb by hand and in the screen tests.
  xdotool imagemagick x11-apps
  # Reading back the PDF the print tests write (pdftotext, pdfinfo).
  poppler-utils
)
# Packages the tests can do without: PulseAudio conflicts with Debian's pipewire-audio (a PipeWire
# desktop), and installing it would remove the desktop's sound system.
optional=(pulseaudio)

case "$profile" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

# Root runs apt-get itself; another user goes through sudo, or, on a Debian installed with a root
# password and no sudo, through su (which asks for root's password). The environment variable is
# passed through env, since sudo and su drop the caller's environment.
as_root() { env DEBIAN_FRONTEND=noninteractive "$@"; }
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    as_root() { sudo env DEBIAN_FRONTEND=noninteractive "$@"; }
  elif command -v su >/dev/null 2>&1; then
    echo "sudo is not available to $(id -un): installing through su, which asks for root's password." >&2
    as_root() { su root -c "env DEBIAN_FRONTEND=noninteractive $(printf '%q ' "$@")"; }
  else
    echo "Cannot install the missing packages (${missing[*]}): neither sudo nor su is available to $(id -un). Install them as root, then run this again." >&2
    exit 1
  fi
fi
apt_install() {
  as_root apt-get install -qq --no-install-recommends --no-remove "$@"
}
# A simulation needs no root rights (and so asks for no password).
apt_simulate() {
  apt-get install -s -qq --no-install-recommends --no-remove "$@"
}
if ! as_root apt-get update -qq; then
  echo "Could not update the package lists as root; the missing packages are: ${missing[*]}" >&2
  exit 1
fi
# A dry run first: --no-remove makes apt refuse instead of removing anything.
if ! apt_simulate "${missing[@]}" >/dev/null 2>&1; then
  kept=()
  for p in "${missing[@]}"; do
    skip=0
    for o in "${optional[@]}"; do
      if [ "$p" = "$o" ] && ! apt_simulate "$p" >/dev/null 2>&1; then
        echo "Not installing $p: it would remove installed packages (the sound-server tests use PipeWire only)." >&2
        skip=1
      fi
    done
    [ "$skip" = 1 ] || kept+=("$p")
  done
  missing=("${kept[@]}")
  [ ${#missing[@]} -gt 0 ] || exit 0
fi
echo "Installing: ${missing[*]}"
apt_install -y "${missing[@]}"
