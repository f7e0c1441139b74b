#!/usr/bin/env bash
# `make fuzz`: builds the fuzz targets (clang, libFuzzer, AddressSanitizer, UBSan) and
# runs each for FUZZ_SECONDS (default 60) on a working corpus under build/fuzz/corpus,
# seeded from the committed one. Prints per target the executions, coverage, corpus size
# and findings; a finding's input is kept under build/fuzz/findings/<target>/ (reduce it,
# fix the fault, and commit the input to tests/fuzz/regressions/<target>/).
# FUZZ_TARGETS="loader markup" picks targets.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-60}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
targets=${FUZZ_TARGETS:-$(cd "$root/tests/fuzz" && ls fuzz_*.cpp | sed 's/^fuzz_//; s/\.cpp$//')}
printf '%-16s %12s %8s %8s %8s %s\n' target executions cov features corpus findings
status=0
for t in $targets; do
  corpus="$root/build/fuzz/corpus/$t" findings="$root/build/fuzz/findings/$t"
  mkdir -p "$corpus" "$findings"
  log="$root/build/fuzz/$t.log"
  inputs=("$corpus" "$root/tests/fuzz/corpus/$t")
  [ -d "$root/tests/fuzz/regressions/$t" ] && inputs+=("$root/tests/fuzz/regressions/$t")
  set +e
  # Allocations are limited by what is touched (rss), not by what is asked: the installer
  # asks for a record's announced size up front and a refusal is its out-of-memory path.
  ASAN_OPTIONS=allocator_may_return_null=1 \
  "$root/build/fuzz/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -rss_limit_mb=2048 \
    -malloc_limit_mb=4096 -timeout=20 \
    -print_final_stats=1 -artifact_prefix="$findings/" "${inputs[@]}" >"$log" 2>&1
  code=$?
  set -e
  stats=$(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE)' "$log" | tail -1 || true)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  cov=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<<"$stats")
  ft=$(sed -n 's/.*ft: \([0-9]*\).*/\1/p' <<<"$stats")
  corp=$(sed -n 's/.*corp: \([0-9]*\).*/\1/p' <<<"$stats")
  found=$(find "$findings" -type f | wc -l)
  printf '%-16s %12s %8s %8s %8s %s\n' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" \
    "$found$([ "$code" -ne 0 ] && echo " (stopped: see build/fuzz/$t.log)")"
  [ "$code" -ne 0 ] && status=1
done
exit $status
