#!/usr/bin/env bash
# Configures and builds a build folder of this checkout (Ninja), one build
# at a time: the test, serve and deep-check commands all build through
# here. Two builds at once in one folder break each other (a linker writes
# a program the other is running, an archive is read while it is written),
# so a command started while another builds in the same folder waits until
# that build has ended, says so, and then builds what is left.
#
# Usage: tools/build.sh <build folder> [<configure options>...] [-- <build options>...]
#   (the configure options go to cmake -S <checkout> -B <build folder> -G Ninja,
#   the build options to cmake --build <build folder>)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
[[ $# -ge 1 && $1 != -- ]] || { echo "usage: $0 <build folder> [<configure options>...] [-- <build options>...]" >&2; exit 2; }
dir=$1
shift
configure=()
while (($#)); do
  [[ $1 == -- ]] && { shift; break; }
  configure+=("$1")
  shift
done

mkdir -p -- "$dir"
# The lock is held as long as this script or anything it started runs (the
# descriptor is theirs too), and dropped by the system however they end.
exec 9>>"$dir/.quorvel-build.lock"
if ! flock -n 9; then
  echo "Another build is running in $dir (a test or serve command started before this one); waiting for it to end" >&2
  flock 9
  echo "The other build in $dir has ended; building what is left" >&2
fi
cmake -S "$top" -B "$dir" -G Ninja "${configure[@]}" >/dev/null
cmake --build "$dir" "$@"
