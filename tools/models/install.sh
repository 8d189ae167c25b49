#!/usr/bin/env bash
# Installs what the model pipeline needs: Blender (run in background mode, no display or GPU) and numpy,
# which Blender's glTF exporter imports. The game's build and tests never need these: they read the
# committed .glb files.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/../../scripts/apt-install" blender python3-numpy
