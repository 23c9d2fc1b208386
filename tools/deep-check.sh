#!/usr/bin/env bash
# The deep check, beside the ordinary test command: builds with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs the unit and
# program tests under them (build-asan/), then builds the fuzz targets with
# libFuzzer (clang, build-fuzz/) and fuzzes each for the given time.
#
#   tools/deep-check.sh [<seconds per fuzz target, default 300>] [<targets>...]
#
# QV_FUZZ_JOBS=<n> runs n fuzzing processes per target side by side (default
# 1); their executions are added up.
# New inputs the fuzzers find go to build-fuzz/corpus/<target>, not into
# the seed corpora in fuzz/corpus/. A crash leaves its input in
# build-fuzz/crash-<target>-* and ends the check with a failure.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
seconds=${1:-300}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(urlencoded multipart cookies cfg)

tools/install-deps.sh
# clang (libFuzzer) only for this check; the ordinary build does not need it.
if ! command -v clang++ >/dev/null; then
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo=sudo
  echo "Installing clang for the fuzz targets"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends clang >/dev/null
fi

san="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

echo "== unit and program tests under AddressSanitizer and UBSan (build-asan)"
tools/build.sh build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="$san" -DCMAKE_CXX_FLAGS="$san" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
(cd build-asan && ctest --output-on-failure -j"$(nproc)" --timeout 900 -LE e2e)

echo "== fuzzing, ${seconds} s per target (build-fuzz)"
tools/build.sh build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQV_LIBFUZZER=ON \
  -DCMAKE_C_FLAGS="$san" -DCMAKE_CXX_FLAGS="$san" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  -- --target $(printf 'fuzz_%s ' "${targets[@]}")
# This run's scratch: the fuzz targets make their folders below it, and only
# it is checked and removed at the end (another deep check on the machine
# keeps its own).
shm=/dev/shm
[[ -d $shm && -w $shm ]] || shm=${TMPDIR:-/tmp}
scratch=$(mktemp -d "$shm/qvdeep-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export QV_FUZZ_SCRATCH=$scratch
jobs=${QV_FUZZ_JOBS:-1}
summary=()
for t in "${targets[@]}"; do
  work=build-fuzz/corpus/$t
  mkdir -p "$work"
  echo "-- $t ($jobs x ${seconds} s)"
  pids=()
  for j in $(seq "$jobs"); do
    build-fuzz/fuzz/fuzz_$t -max_total_time="$seconds" -print_final_stats=1 -timeout=60 -rss_limit_mb=2048 \
      -artifact_prefix="build-fuzz/crash-$t-" "$work" "fuzz/corpus/$t" >"build-fuzz/fuzz-$t-$j.log" 2>&1 &
    pids+=($!)
  done
  failed=0
  for j in "${!pids[@]}"; do
    if ! wait "${pids[$j]}"; then
      failed=1
      tail -n 40 "build-fuzz/fuzz-$t-$((j + 1)).log"
    fi
  done
  if ((failed)); then
    echo "deep check: fuzz target $t failed (logs: build-fuzz/fuzz-$t-*.log)" >&2
    exit 1
  fi
  runs=$(cat build-fuzz/fuzz-$t-*.log | sed -n 's/^stat::number_of_executed_units: *//p' | awk '{ s += $1 } END { print s + 0 }')
  # Edges reached in the code under test (the most any one process saw).
  edges=$(cat build-fuzz/fuzz-$t-*.log | sed -n 's/.* cov: \([0-9]*\).*/\1/p' | sort -n | tail -n 1)
  summary+=("$(printf '%-12s %12s executions in %s s (%s processes), %s edges' "$t" "$runs" "$seconds" "$jobs" "${edges:-0}")")
done
# No upload or temporary file may stay in the fuzzers' scratch areas (the
# configuration target's own file is its last input); the trap removes them.
left=$(find "$scratch" -type f ! -path '*/cfg/f.cfg' ! -path '*/cfg/backup/*' 2>/dev/null)
if [[ -n "$left" ]]; then
  echo "deep check: files left behind by the fuzz targets:" $left >&2
  exit 1
fi
echo "== deep check passed"
printf '%s\n' "${summary[@]}"
