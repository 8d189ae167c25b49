#!/usr/bin/env bash
# Records what the real game plays through SDL's disk audio driver during a scripted session against
# servers on loopback (a first start: nickname, main menu, then free drive: full throttle, hard braking,
# the ball, a wall), and prints sox's figures for the main menu and for the drive.
# Usage: tools/audio-gen/record-session.sh [OUT_DIR]   (needs a display: run under xvfb-run; the build)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build=${DORVEK_BUILD_DIR:-$root/build}
out="$(mkdir -p "${1:-$root/build/audio-record}" && cd "${1:-$root/build/audio-record}" && pwd)"
run="$out/run"
rm -rf "$run"
mkdir -p "$run/data"
# shellcheck source=../../scripts/local-servers.sh
source "$root/scripts/local-servers.sh"
web=$(free_port STREAM)
start_local_servers "$build" "$run" "$web" "$(free_port DGRAM)" 0
export DORVEK_DATA_DIR="$run/data" DORVEK_CACHE_DIR="$run/cache" DORVEK_ONLINE_DOMAIN="http://127.0.0.1:$web/"
intro="wait-for State_Main 40; wait-for Popup_InputName 10; wait 1; type Popup_InputName/Input Listener"
intro="$intro; tap Popup_InputName/OkButton; wait-gone Popup_InputName 10"
record() {  # name script
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/$1.raw" timeout 180 "$build/dorvek" --size 1280x720 \
    --exec "$2" >"$run/$1.log" 2>&1 || { echo "record-session: the $1 session failed (log: $run/$1.log)" >&2; exit 1; }
}
record menu "$intro; wait 8; quit 0"
rm -rf "$run/data" && mkdir -p "$run/data"
record drive "$intro; wait 2; play free; wait-for State_Playing 30; wait 3; key Up 7; key Space 2; autopilot ball; wait 20; autopilot stop; car crash; wait 3; quit 0"
for name in menu drive; do
  # The device plays 32-bit float stereo at 44.1 kHz; the first seconds are the loading screen.
  sox -t f32 -r 44100 -c 2 "$out/$name.raw" "$out/$name.wav"
  echo "== $name ($out/$name.wav)"
  sox "$out/$name.wav" -n trim 6 stats 2>&1 | grep -E "Pk lev|RMS lev|RMS Pk|RMS Tr|Length|Flat factor"
  sox "$out/$name.wav" -n trim 6 stat 2>&1 | grep -E "Maximum amplitude|Minimum amplitude"
done
