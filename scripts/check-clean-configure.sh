#!/usr/bin/env bash
# Configures the project in a clean build folder as a fresh machine would see it: every file of an
# installed package that scripts/install-deps.sh neither lists nor pulls in through dependencies
# is hidden from the configure step. A configure step that quietly relies on such a package (a
# tool a package's CMake files expect, a header found by chance) fails here instead of on a new
# user's machine.
#
# The files are hidden in a private mount namespace: /usr is covered by an overlay whose upper
# layer holds a whiteout for each hidden file, so nothing outside this one command sees a change.
# That needs root (CI runs as root); elsewhere the check says so and passes.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

if [[ $(id -u) -ne 0 ]] || ! command -v unshare >/dev/null; then
  echo "check-clean-configure: skipped (needs root and unshare to hide files)"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Root in a container without the right to mount (an unprivileged runner) cannot hide files
# either: say so rather than fail on the machine instead of on the project.
mkdir -p "$work/probe"
if ! unshare --mount --propagation private mount -t tmpfs cogmaker-probe "$work/probe" 2>/dev/null; then
  echo "check-clean-configure: skipped (no private mount namespace here to hide files in)"
  exit 0
fi

# What a fresh machine has: the packages the install script lists, everything they depend on
# (Depends and Pre-Depends, every alternative), and the base system (essential, required and
# important packages).
"$root/scripts/install-deps.sh" --list >"$work/listed"
# shellcheck disable=SC2046
apt-cache depends --recurse --important --no-recommends --no-suggests --no-conflicts \
  --no-breaks --no-replaces --no-enhances $(cat "$work/listed") 2>/dev/null |
  grep -v '^[ <]' >"$work/allowed" || true
dpkg-query -W -f '${Package} ${Essential} ${Priority}\n' |
  awk '$2 == "yes" || $3 == "required" || $3 == "important" { print $1 }' >>"$work/allowed"
cat "$work/listed" >>"$work/allowed"
sort -u -o "$work/allowed" "$work/allowed"
dpkg-query -W -f '${Package}\n' | sort -u >"$work/installed"
comm -23 "$work/installed" "$work/allowed" >"$work/extra"

list_files() {
  while read -r package; do dpkg-query -L "$package" 2>/dev/null || true; done <"$1"
}
list_files "$work/extra" >"$work/extra-files"
list_files "$work/allowed" >"$work/allowed-files"
echo "check-clean-configure: hiding the files of $(wc -l <"$work/extra") packages" \
  "that a fresh machine would not have"

mkdir -p "$work/build"
set +e
unshare --mount --propagation private bash -s "$root" "$work" <<'INNER' >"$work/configure.log" 2>&1
set -euo pipefail
root=$1 work=$2
# The overlay's layers live on a tmpfs of their own: an upper layer may not sit on an overlay.
mkdir -p "$work/layers"
mount -t tmpfs cogmaker-layers "$work/layers"
mkdir -p "$work/layers/upper" "$work/layers/work"
python3 - "$work" <<'PY'
import os, stat, sys
work = sys.argv[1]
def read(name):
    with open(os.path.join(work, name)) as f:
        return {line.rstrip("\n") for line in f if line.strip()}
def under_usr(path):
    # Merged /usr: a package may list /lib/..., /bin/... for what lives in /usr.
    for top in ("/bin/", "/sbin/", "/lib/", "/lib64/", "/lib32/", "/libx32/"):
        if path.startswith(top):
            return "/usr" + path
    return path if path.startswith("/usr/") else None
keep = {p for p in map(under_usr, read("allowed-files")) if p}
hidden = 0
for path in sorted(read("extra-files")):
    path = under_usr(path)
    if path is None or path in keep or not os.path.lexists(path) or os.path.isdir(path):
        continue
    target = os.path.join(work, "layers", "upper", path[len("/usr/"):])
    os.makedirs(os.path.dirname(target), exist_ok=True)
    if not os.path.lexists(target):
        os.mknod(target, stat.S_IFCHR | 0o600, os.makedev(0, 0))  # an overlay whiteout
        hidden += 1
print(f"check-clean-configure: {hidden} files hidden")
PY
mount -t overlay cogmaker-usr \
  -o "lowerdir=/usr,upperdir=$work/layers/upper,workdir=$work/layers/work" /usr
cmake -S "$root" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCOGMAKER_WERROR=ON
INNER
status=$?
set -e
if [[ $status -ne 0 ]]; then
  cat "$work/configure.log" >&2
  echo "check-clean-configure: FAILED: the configure step needs files of a package that" \
    "scripts/install-deps.sh does not install" >&2
  exit 1
fi
grep -E '^check-clean-configure:|^-- cogmaker:' "$work/configure.log" || true
# Every optional part whose packages the install script lists must be found without the rest.
if ! grep -q 'cogmaker: FLTK dialog backend enabled' "$work/configure.log"; then
  cat "$work/configure.log" >&2
  echo "check-clean-configure: FAILED: the FLTK dialog backend was not found" >&2
  exit 1
fi
echo "check-clean-configure: the configure step needs nothing the install script leaves out"
