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

orvane_phase() {
  local name="$1"; shift
  local start=$SECONDS
  echo "=== ${name}"
  "$@"
  echo "=== ${name}: $((SECONDS - start)) s"
}
