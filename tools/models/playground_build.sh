#!/usr/bin/env bash
# Rebuilds the playground from tools/models/playground*.py: the scene template, its colliders, the
# autopilot's routes and the map's .glb under assets/Scenes. Deterministic: rerunning it reproduces the
# committed files. The game's build and tests only read the committed output.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
"$here/install.sh"
blender -b --factory-startup -noaudio -P "$here/playground.py" -- "$root/assets" >/dev/null 2>"$root/build-playground.log" || {
  cat "$root/build-playground.log"
  exit 1
}
rm -f "$root/build-playground.log"
