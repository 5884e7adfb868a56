#!/usr/bin/env bash
# Builds cogmaker and makes a gear: the shipped example data file examples/gear1.gr with the
# shipped gear.cfg gives gear1.dsn in the current folder, which the design-file tool then checks
# and draws.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake --preset dev -S "$root" >/dev/null
cmake --build --preset dev

# Names are kept short and relative: the module's file names hold at most 99 characters.
cd "$root"
bin=build/bin
example="${1:-examples/gear1.gr}"
out="${2:-gear1.dsn}"
"$bin/cogmaker" "$example" "$out"
"$bin/dsn" info "$out"
if "$bin/dsn" png "$out" -o "${out%.dsn}.png" 2>/dev/null; then
  echo "picture: ${out%.dsn}.png"
fi
