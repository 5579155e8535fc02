#!/usr/bin/env bash
# Installs every Debian package that the build, the program and the tests need.
# Idempotent: packages already present are left alone. Run as root (or through sudo).
set -euo pipefail

packages=(
  # toolchain
  cmake ninja-build g++ pkg-config ccache git
  # JUCE with its VST3 SDK, VST2 headers (fst), timecode, tests and benchmarks
  juce-modules-source fst-dev libltc-dev libjack-jackd2-dev libgtest-dev libgmock-dev libbenchmark-dev
  libx11-dev libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev libcurl4-openssl-dev
  # the decoder of the audio files that cues play (WAV, AIFF, FLAC, Ogg Vorbis; MP3 through libmpg123)
  libsndfile1-dev
  # fuzz targets: Debian's clang and libFuzzer's runtime (libclang_rt.fuzzer is in libclang-rt-14-dev)
  clang libclang-rt-14-dev
  # real parts for the tests: JACK with its dummy backend, a virtual display, pictures
  jackd2 xvfb xauth x11-utils xdotool imagemagick fonts-dejavu-core
  # a window manager, for the tests of what only a desktop with one does (raising windows)
  openbox
  # an OSC client this project did not write (oscsend, oscdump), as a lighting desk's programmer uses
  liblo-tools
  # audio files for the tests
  sox libsox-fmt-all lame
  # real VST2 plug-ins
  dpf-plugins-vst lsp-plugins-vst dragonfly-reverb-vst
  # a local HTTPS server and throw-away certificates for the network tests
  openssl python3
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: run as root to install: ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi

echo "setup: installing ${missing[*]}"
echo "jackd2 jackd/tweak_rt_limits boolean false" | "${sudo_cmd[@]}" debconf-set-selections
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
