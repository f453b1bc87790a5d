#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need, skipping those already there.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format
  # the fuzz build's CP949 literal launcher (cmake/Cp949Launcher.py)
  python3
  # engine libraries
  libsdl2-dev libopenal-dev libopenal1 libjpeg62-turbo-dev zlib1g-dev
  # films: decoded by the game, encoded by the film tool
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev
  # network sessions
  libenet-dev
  libgl-dev libgl1-mesa-dri libglx-mesa0
  # the launcher's window and dialog
  libfltk1.3-dev
  # test and benchmark libraries
  libgtest-dev libgmock-dev libbenchmark-dev liblua5.4-dev lua5.4
  # headless display and input for tests
  xvfb xauth xdotool x11-xserver-utils
  # reading windows back from the display server in the software presenter tests
  libx11-dev
  # real sounds for the codec tests
  alsa-utils
  # the font maker and the demo's source fonts
  libfreetype-dev fonts-nanum
  # the demo's spoken lines (data/voice), spoken by its Korean voice
  espeak-ng
  # the model tool's importer (pettool import only; the game does not link it)
  libassimp-dev
  # the Debian package (cpack -G DEB computes its dependencies with dpkg-shlibdeps) and the
  # check of its menu entries
  dpkg-dev desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "deps: everything is installed"
  exit 0
fi

echo "deps: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
