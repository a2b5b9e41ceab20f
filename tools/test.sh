#!/usr/bin/env bash
# Installs what is missing, then runs every check of the project, stage by stage:
#   1. the normal build and every test, the configuration bench/run builds, and the
#      format of every C++ file against .clang-format;
#   2. the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. a clang build of the fuzz targets and a short run of each (FUZZ_SECONDS, 30);
#   4. a small kill test of add and delete.
# Every stage runs even when an earlier one failed; the exit status is 1 when any did.
# Each stage prints a short summary and keeps its full output in a log under build/; at
# the end come the names of the failed tests with the path of each one's full log, then
# a line counting the tests and fuzz targets that passed and failed.
set -uo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh build test bench || exit 1
jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-30}

passed=0
failed=0
stage_failed=0
failures=()  # "what failed (log PATH)", one per failed test, target or step

stage() { printf '\n==== %s ====\n' "$*"; }

# Adds the counts of ctest's summary line ("NN% tests passed, F tests failed out of T").
count_ctest() {
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -1)
  if [[ -z "$line" ]]; then
    failed=$((failed + 1))
    return
  fi
  local f t
  f=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  t=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
  passed=$((passed + t - f))
  failed=$((failed + f))
}

# build_and_test NAME DIR CMAKE_ARGS...: configure, build everything, run ctest.
build_and_test() {
  local name=$1 dir=$2
  shift 2
  local log=$dir/ctest.log
  mkdir -p "$dir"
  if ! cmake -S . -B "$dir" "$@" >"$dir/configure.log" 2>&1; then
    tail -20 "$dir/configure.log"
    echo "$name: configure failed (log $dir/configure.log)"
    failed=$((failed + 1))
    failures+=("$name: configure (log $dir/configure.log)")
    stage_failed=1
    return
  fi
  if ! cmake --build "$dir" -j"$jobs" >"$dir/build.log" 2>&1; then
    grep -E 'error|Error' "$dir/build.log" | head -40
    echo "$name: build failed (log $dir/build.log)"
    failed=$((failed + 1))
    failures+=("$name: build (log $dir/build.log)")
    stage_failed=1
    return
  fi
  local status=0
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" ${CTEST_EXCLUDE:+-E "$CTEST_EXCLUDE"} \
    >"$log" 2>&1 || status=$?
  # The summary, the failed tests' names, and where their output is.
  grep -E 'tests passed, [0-9]+ tests? failed out of|Total Test time' "$log" || true
  if ((status != 0)); then
    stage_failed=1
    local test
    while read -r test; do
      echo "  failed: $test"
      failures+=("$name: $test (log $log)")
    done < <(sed -n '/The following tests FAILED:/,$p' "$log" |
             sed -nE 's/^[[:space:]]+[0-9]+ - (.*) \([^)]*\)$/\1/p')
    echo "$name: the failed tests' output is in $log"
  fi
  count_ctest "$log"
}

start=$SECONDS
stage "1/4 build and test (RelWithDebInfo)"
build_and_test normal build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo
# bench/run configures without the tests, which find packages of their own: it must still
# configure. Building the benchmarks would take longer than it tells.
mkdir -p build/bench-configure
if cmake -S . -B build/bench-configure -DQUARVEL_BENCH=ON -DBUILD_TESTING=OFF \
  >build/bench-configure/configure.log 2>&1; then
  passed=$((passed + 1))
else
  tail -20 build/bench-configure/configure.log
  echo "bench: configure failed (log build/bench-configure/configure.log)"
  failed=$((failed + 1))
  failures+=("bench: configure (log build/bench-configure/configure.log)")
  stage_failed=1
fi
# A file that clang-format would change fails the run; `clang-format -i FILE` mends it.
unformatted=$(git ls-files -- '*.cpp' '*.h' | xargs -r clang-format --dry-run 2>&1 |
              sed -nE 's/^([^:]+):[0-9]+:[0-9]+: (error|warning).*/\1/p' | sort -u)
if [[ -z "$unformatted" ]]; then
  passed=$((passed + 1))
else
  echo "format: not as .clang-format says (clang-format -i mends them):"
  sed 's/^/  /' <<<"$unformatted"
  failed=$((failed + 1))
  failures+=("format: $(wc -l <<<"$unformatted") files")
  stage_failed=1
fi
echo "stage 1 took $((SECONDS - start)) s"

start=$SECONDS
stage "2/4 build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
# Leaks are looked for in our code only: Qt, fontconfig and the other system libraries
# are not instrumented and keep caches for the life of the process.
mkdir -p build/sanitize
cat >build/sanitize/lsan.supp <<'SUPP'
leak:libQt6
leak:libfontconfig
leak:libfreetype
leak:libglib
leak:libgobject
leak:libdbus
leak:libxkbcommon
leak:libEGL
leak:libGL
SUPP
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/build/sanitize/lsan.supp:print_suppressions=0"
# With every descriptor taken, the sanitizer runtime cannot open the pipe it probes
# memory with and reports a false "invalid vptr"; that test runs in stage 1.
CTEST_EXCLUDE='^FileTest\.RunningOutOfDescriptorsIsTooManyOpenFiles$' \
  build_and_test sanitize build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARVEL_SANITIZE=ON
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
echo "stage 2 took $((SECONDS - start)) s"

start=$SECONDS
stage "3/4 fuzz targets, ${fuzz_seconds} s each"
if bash fuzz/run "$fuzz_seconds" build/fuzz | tee build/fuzz-summary.log; then :; else
  stage_failed=1
fi
while read -r target; do
  failures+=("fuzz: $target")
done < <(grep -E '^fuzz_[a-z]+: ' build/fuzz-summary.log | grep -vE ' 0 crashing inputs' |
         sed -E 's/^(fuzz_[a-z]+): .*\(log (.*)\)$/\1 (log \2)/')
if grep -q '^fuzz build failed' build/fuzz-summary.log; then
  failures+=("fuzz: build (log build/fuzz/build.log)")
fi
fuzz_ok=$(grep -cE '^fuzz_[a-z]+: .* 0 crashing inputs' build/fuzz-summary.log || true)
fuzz_all=$(grep -cE '^fuzz_[a-z]+: ' build/fuzz-summary.log || true)
((fuzz_all == 0)) && fuzz_all=1  # the build itself failed
passed=$((passed + fuzz_ok))
failed=$((failed + fuzz_all - fuzz_ok))
echo "stage 3 took $((SECONDS - start)) s"

start=$SECONDS
stage "4/4 kill test (small)"
kill_log=build/kill-test.log
if bash tests/kill/run --small build/test >"$kill_log" 2>&1; then
  passed=$((passed + 1))
  tail -3 "$kill_log"
else
  failed=$((failed + 1))
  stage_failed=1
  tail -15 "$kill_log"
  failures+=("kill test (log $kill_log)")
fi
echo "stage 4 took $((SECONDS - start)) s"

echo
if ((${#failures[@]})); then
  echo "Failed:"
  printf '  %s\n' "${failures[@]}"
fi
echo "total: $passed passed, $failed failed"
exit $stage_failed
