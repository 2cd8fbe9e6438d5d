# Environment shared by the build and test scripts (sourced, not run).
ORVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ORVANE_JOBS="${ORVANE_JOBS:-$(nproc)}"

export ORVANE_HEADLESS=1            # message boxes and dialogs never wait for a person
export ORVANE_WORKER_THREADS="${ORVANE_WORKER_THREADS:-2}"
export ORVANE_AUDIO_OUTPUT="${ORVANE_AUDIO_OUTPUT:-null}"
export SDL_AUDIODRIVER=dummy
export LP_NUM_THREADS=2             # the software renderer shares the processors with the workers
export MESA_SHADER_CACHE_DIR="${ORVANE_ROOT}/build/mesa-cache"

# Configure and build one tree: orvane_build DIR [cmake args...]
orvane_build() {
  local dir="$1"; shift
  cmake -S "$ORVANE_ROOT" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$ORVANE_JOBS"
}

# Runs a command under a private X server (depth 24, as the GL tests need).
orvane_xvfb() {
  SDL_VIDEODRIVER=x11 xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$@"
}

# Starts one private X server for the whole run (depth 24, as the GL tests need)
# and stops it when the calling shell exits.
orvane_start_xvfb() {
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ] && continue
    Xvfb ":${n}" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    ORVANE_XVFB_PID=$!
    trap 'kill "$ORVANE_XVFB_PID" 2>/dev/null || true' EXIT
    local i
    for i in $(seq 1 100); do
      [ -e "/tmp/.X11-unix/X${n}" ] && break
      sleep 0.1
    done
    export DISPLAY=":${n}" SDL_VIDEODRIVER=x11
    echo "Xvfb on ${DISPLAY} (pid ${ORVANE_XVFB_PID})"
    return 0
  done
  echo "no free X display number" >&2
  return 1
}

# A command ctest runs under (setarch for ThreadSanitizer); empty by default.
ORVANE_CTEST_WRAP=()

# Runs ctest in a build tree and adds its counts to ORVANE_PASSED / ORVANE_FAILED.
ORVANE_PASSED=0
ORVANE_FAILED=0
orvane_ctest() {
  local dir="$1"; shift
  local log="$dir/ctest.log" rc=0
  "${ORVANE_CTEST_WRAP[@]}" ctest --test-dir "$dir" --output-on-failure -j "$ORVANE_JOBS" "$@" 2>&1 \
    | tee "$log" || rc=$?
  local line total failed
  line=$(grep -E '[0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1 || true)
  if [ -n "$line" ]; then
    failed=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
    total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
    ORVANE_PASSED=$((ORVANE_PASSED + total - failed))
    ORVANE_FAILED=$((ORVANE_FAILED + failed))
  fi
  return "$rc"
}

orvane_phase() {
  local name="$1"; shift
  local start=$SECONDS
  echo "=== ${name}"
  "$@"
  echo "=== ${name}: $((SECONDS - start)) s"
}
