#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the optional tools need. Safe to run
# again: packages already present are left alone. Set COGMAKER_SKIP_DEPS=1 to skip.
# `install-deps.sh --list` prints the packages, one a line, and installs nothing.
set -euo pipefail

[[ "${COGMAKER_SKIP_DEPS:-0}" == 1 && "${1:-}" != --list ]] && exit 0

# The sanitizer runtime follows the installed clang: libclang-rt-dev comes from the same source
# package as clang and depends on the runtime of clang's version. Where a release has no such
# package, the runtime of the version that clang reports is taken instead.
sanitizer_runtime=libclang-rt-dev
if ! apt-cache show "$sanitizer_runtime" >/dev/null 2>&1; then
  clang_major=$(clang --version 2>/dev/null | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n 1)
  [[ -n "$clang_major" ]] && sanitizer_runtime="libclang-rt-${clang_major}-dev"
fi

packages=(
  # build and test
  cmake ninja-build g++ clang "$sanitizer_runtime" libgtest-dev libgmock-dev libbenchmark-dev
  clang-format pkg-config
  # polygon overlap in dsn mesh
  libboost-dev
  # the real dialog window, the design-file pictures, and the tools the tests use to check them
  libfltk1.3-dev libcairo2-dev xvfb xdotool x11-apps imagemagick librsvg2-bin python3-ezdxf
)

if [[ "${1:-}" == --list ]]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo for: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
echo "install-deps: installing ${missing[*]}"
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
