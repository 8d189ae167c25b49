#!/usr/bin/env bash
# Generates the game's music tracks and effect clips: synth.py synthesises every one of them from
# numbers (no recorded material, no sample libraries) into WAV files, and sox encodes them as OGG
# Vorbis at low quality so the repository stays small. Effects are mono 22.05 kHz, music stereo 32 kHz.
# File names carry the resource index's tags and ids ("Menu_1" -> tags [Menu], ids [1]).
# Usage: tools/audio-gen/generate.sh [assets-dir]   (default: the repository's assets/)
# Its tools: tools/audio-gen/setup.sh.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
assets="${1:-$here/../../assets}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$assets/Musics" "$assets/Sounds"
/usr/bin/python3 "$here/synth.py" "$work"
for wav in "$work"/*.wav; do
  name="$(basename "$wav" .wav)"
  case "$name" in
    Menu_* | Game_*) sox -R "$wav" -C -1 "$assets/Musics/$name.ogg" ;;
    *) sox -R "$wav" -C 1 "$assets/Sounds/$name.ogg" ;;
  esac
done
echo "generated into $assets"
