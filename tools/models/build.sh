#!/usr/bin/env bash
# Rebuilds every car and wheel model and its template, and the vinyl decals, from the scripts here. Deterministic:
# rerunning it reproduces the committed files under assets/Game/Cars and assets/Game/Wheels.
#   tools/models/build.sh            every car and wheel
#   tools/models/build.sh car Pars   one car;   tools/models/build.sh wheel 3   one wheel
#   tools/models/build.sh garage     the garage showroom and its scene template
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
"$here/install.sh"
run() { blender -b --factory-startup -noaudio -P "$here/$1" -- "$root/assets" "${@:2}" >/dev/null 2>"$root/build-models.log" || { cat "$root/build-models.log"; exit 1; }; }
if [ "${1:-}" = garage ]; then
  run garage_showroom.py
  python3 "$root/tools/menu-layouts/garage_scene.py" >/dev/null
  exit 0
fi
if [ $# -ge 2 ]; then
  case "$1" in car) run make_car.py "$2";; wheel) run make_wheel.py "$2";; esac
  exit 0
fi
python3 "$here/make_vinyls.py" "$root/assets"
for car in $(python3 "$here/catalogue.py" cars); do run make_car.py "$car"; done
for wheel in $(python3 "$here/catalogue.py" wheels); do run make_wheel.py "$wheel"; done
rm -f "$root/build-models.log"
