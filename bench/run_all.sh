#!/usr/bin/env bash
# Runs every benchmark program of a build directory (its bench/ folder), one
# after the other, and stops with a failure if any of them fails.
# Usage: bash bench/run_all.sh [build-dir] [extra benchmark flags...]
set -euo pipefail

build="${1:-build-bench}"
shift || true
if [ ! -d "$build/bench" ]; then
  echo "run_all: no benchmark programs in $build/bench (build with -DLASMIRA_BUILD_BENCH=ON)" >&2
  exit 1
fi

mapfile -t programs < <(find "$build/bench" -type f -name '*_bench' -perm -u+x | sort)
if [ ${#programs[@]} -eq 0 ]; then
  echo "run_all: no benchmark programs found in $build/bench" >&2
  exit 1
fi

status=0
for p in "${programs[@]}"; do
  echo "== $(basename "$p")"
  "$p" "$@" || status=1
done
exit $status
