#!/usr/bin/env bash
# Makes the reference design files of tests/data/reference/ again from the programs of a build
# (default build-ci/bin, which it builds first). Only for a change that means to change what the
# programs write: commit the new files with that change and name what changed and why.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bin=${1:-}
if [ -z "$bin" ]; then
    cmake --preset ci >/dev/null
    cmake --build --preset ci --target cogmaker_host_app cogmaker_module dsn_tool
    bin=$root/build-ci/bin
fi
bin=$(cd "$bin" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -DCOGMAKER="$bin/cogmaker" -DDSN="$bin/dsn" -DSOURCE="$root" -DWORK="$work/runs" -DREMAKE=1 \
    -P tests/cmake/reference_files.cmake
git -C "$root" status --short tests/data/reference
