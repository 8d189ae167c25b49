#!/usr/bin/env bash
# Installs what generate.sh needs: sox with its OGG encoder, and numpy for the system python3 that
# runs synth.py. The build and the tests never need it: the generated clips are committed under assets/.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/../../scripts/apt-install" sox libsox-fmt-all python3-numpy
