#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those missing.
# "setup.sh fuzz" adds clang and libFuzzer's runtime for scripts/fuzz;
# "setup.sh clang" adds clang alone, for a build that checks both compilers
# give the same results.
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config lld
          libgtest-dev libgmock-dev libbenchmark-dev
          zlib1g-dev libpng-dev libjpeg-dev
          libsdl2-dev libsdl2-mixer-dev
          xvfb xauth libxtst-dev
          libavcodec-dev libavformat-dev libswresample-dev libswscale-dev
          libenet-dev
          zip
          imagemagick)

for extra in "$@"; do
  case "$extra" in
    fuzz) packages+=(clang libclang-rt-14-dev) ;;
    clang) packages+=(clang) ;;
    *) echo "setup: unknown package group '$extra'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
