#!/usr/bin/env bash
# Installs what is missing, builds the game program and the sample game's asset generator,
# prepares the sample game's folder under build/ (levels, scripts and settings copied from
# sample/game, the binary assets generated) and starts the game there. Without a display
# the game runs on a private Xvfb.
set -euo pipefail
# The test environment is for tests: a person hears the music and sees dialogs, unless the
# caller asks otherwise.
headless="${ORVANE_HEADLESS:-0}"
audio="${ORVANE_AUDIO_OUTPUT:-sdl}"
audio_driver="${SDL_AUDIODRIVER:-}"
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
export ORVANE_HEADLESS="$headless" ORVANE_AUDIO_OUTPUT="$audio"
if [ -n "$audio_driver" ]; then export SDL_AUDIODRIVER="$audio_driver"; else unset SDL_AUDIODRIVER; fi
cd "$ORVANE_ROOT"
bash scripts/install-deps.sh
cmake -S "$ORVANE_ROOT" -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j "$ORVANE_JOBS" --target orvane_game orvane_sample_assets

game="$ORVANE_ROOT/build/sample-game"
rm -rf "$game"
mkdir -p "$game"
cp -r "$ORVANE_ROOT/sample/game/." "$game/"
if [ -z "${DISPLAY:-}" ]; then
  orvane_start_xvfb
fi
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-x11}"
build/release/sample/orvane_sample_assets "$game"
cd "$game"
echo "Starting the sample game in $game"
"$ORVANE_ROOT/build/release/OrvaneEngine"
