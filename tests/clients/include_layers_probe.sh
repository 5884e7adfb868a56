#!/usr/bin/env bash
# The include check against probes: a configuration source that includes a tooth header (and a
# geometry header) must be refused, naming the file, the line and both layers; the same source
# including a header of a layer it may use passes; the project itself passes.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
check=("${PYTHON3:-python3}" "$root/scripts/check-includes.py" --rules "$root/scripts/include-layers.txt")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"${check[@]}" --root "$root" || { echo "the project itself fails the include check"; exit 1; }

mkdir -p "$scratch/src/gear/config" "$scratch/src/gear/tooth" "$scratch/src/geometry"
touch "$scratch/src/gear/tooth/root_geometry.hpp" "$scratch/src/geometry/vector.hpp" \
      "$scratch/src/gear/records.hpp"
printf '#include "gear/records.hpp"\n#include <cmath>\n' > "$scratch/src/gear/config/probe.cpp"
"${check[@]}" --root "$scratch" || { echo "an allowed include was refused"; exit 1; }

printf '#include "gear/records.hpp"\n#include "gear/tooth/root_geometry.hpp"\n#include "geometry/vector.hpp"\n' \
  > "$scratch/src/gear/config/probe.cpp"
set +e
output=$("${check[@]}" --root "$scratch" 2>&1)
status=$?
set -e
expected_tooth='src/gear/config/probe.cpp:2: includes "gear/tooth/root_geometry.hpp" of the layer gear_tooth, which the layer gear_config may not use'
expected_geometry='src/gear/config/probe.cpp:3: includes "geometry/vector.hpp" of the layer geometry, which the layer gear_config may not use'
[[ $status -eq 1 ]] || { echo "probe: exit $status, expected 1"; echo "$output"; exit 1; }
grep -qF "$expected_tooth" <<<"$output" || { echo "probe: tooth include not named"; echo "$output"; exit 1; }
grep -qF "$expected_geometry" <<<"$output" || { echo "probe: geometry include not named"; echo "$output"; exit 1; }
echo "include check: the project passes, the probes are refused"
