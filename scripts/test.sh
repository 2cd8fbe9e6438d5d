#!/usr/bin/env bash
# Installs what is missing, builds, and passes every test: a release build with
# warnings as errors, then AddressSanitizer + UndefinedBehaviorSanitizer, then
# ThreadSanitizer over the concurrency tests.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
cd "$ORVANE_ROOT"
total=$SECONDS

orvane_phase "install dependencies" bash scripts/install-deps.sh

orvane_start_xvfb

orvane_phase "release build" orvane_build build/release \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_WERROR=ON
orvane_phase "release tests" orvane_ctest build/release

# The sanitizers do not see into llvmpipe's render threads: TSan misreads their locks and
# LeakSanitizer's exit-time tracer has crashed stopping them. Under both, it renders on the
# calling thread.
export LP_NUM_THREADS=0
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=${ORVANE_ROOT}/scripts/lsan.supp:print_suppressions=0"
orvane_phase "sanitizer build" orvane_build build/asan \
  -DCMAKE_BUILD_TYPE=Debug -DORVANE_WERROR=ON -DORVANE_SANITIZE=address,undefined \
  -DORVANE_BUILD_BENCH=OFF
orvane_phase "sanitizer tests" orvane_ctest build/asan

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
orvane_phase "thread sanitizer build" orvane_build build/tsan \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_WERROR=ON -DORVANE_SANITIZE=thread \
  -DORVANE_BUILD_BENCH=OFF
# TSan needs the address-space layout it was built for; setarch -R keeps newer
# kernels' mmap randomisation out of its way.
ORVANE_CTEST_WRAP=(setarch "$(uname -m)" -R)
orvane_phase "thread sanitizer tests" orvane_ctest build/tsan -R Concurrency

echo "=== all phases: $((SECONDS - total)) s"
echo "Total: ${ORVANE_PASSED} passed, ${ORVANE_FAILED} failed"
