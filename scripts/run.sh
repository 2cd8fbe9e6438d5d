#!/usr/bin/env bash
# Installs what is missing, builds the engine, and runs its main job.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
cd "$ORVANE_ROOT"
bash scripts/install-deps.sh
orvane_build build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "The engine library and its tests are built (build/release)."
echo "There is no game program to run yet: it comes with the game-program work."
