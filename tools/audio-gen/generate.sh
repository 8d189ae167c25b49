#!/usr/bin/env bash
# Generates the game's music tracks and effect clips with sox (no recorded material): short synthesised
# loops and blips, mono 22.05 kHz OGG Vorbis at low quality so the repository stays small.
# File names carry the resource index's tags and ids ("Menu_1" -> tags [Menu], ids [1]).
# Usage: tools/audio-gen/generate.sh [assets-dir]   (default: the repository's assets/)
# Its tools: tools/audio-gen/setup.sh.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
assets="${1:-$here/../../assets}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$assets/Musics" "$assets/Sounds"
rate=22050
enc=(-r $rate -c 1 -C 0)

# One bar of a chord: root, third and fifth as soft plucks plus a bass note, `beat` seconds per note.
bar() {  # out root third fifth bass beat
    local out=$1 r=$2 t=$3 f=$4 b=$5 beat=$6
    local len; len=$(echo "$beat * 4" | bc -l)
    sox -n -r $rate -c 1 "$work/pad.wav" synth "$len" pluck "$r" pluck "$t" pluck "$f" remix - fade 0.01 "$len" 0.2 gain -14
    sox -n -r $rate -c 1 "$work/bass.wav" synth "$len" sine "$b" fade 0.02 "$len" 0.3 gain -10
    # Arpeggio: the chord tones one after another, twice per bar.
    local half; half=$(echo "$beat / 2" | bc -l)
    local parts=()
    for n in "$r" "$t" "$f" "$t" "$r" "$t" "$f" "$t"; do
        sox -n -r $rate -c 1 "$work/n_${#parts[@]}.wav" synth "$half" pluck "$(echo "$n * 2" | bc -l)" fade 0 "$half" 0.12 gain -16
        parts+=("$work/n_${#parts[@]}.wav")
    done
    sox "${parts[@]}" "$work/arp.wav"
    # Kick on every beat.
    sox -n -r $rate -c 1 "$work/kick1.wav" synth 0.12 sine 110-45 fade 0 0.12 0.1 gain -4 pad 0 "$(echo "$beat - 0.12" | bc -l)"
    sox "$work/kick1.wav" "$work/kick1.wav" "$work/kick1.wav" "$work/kick1.wav" "$work/kick.wav"
    sox -m "$work/pad.wav" "$work/bass.wav" "$work/arp.wav" "$work/kick.wav" "$out" trim 0 "$len"
}

track() {  # name beat chords... (each chord "root:third:fifth:bass")
    local name=$1 beat=$2; shift 2
    local bars=() i=0
    for pass in 1 2 3; do
        for chord in "$@"; do
            IFS=: read -r r t f b <<<"$chord"
            bar "$work/bar_$i.wav" "$r" "$t" "$f" "$b" "$beat"
            bars+=("$work/bar_$i.wav")
            i=$((i + 1))
        done
    done
    sox "${bars[@]}" "${enc[@]}" "$assets/Musics/$name.ogg" fade 0.5 0 2 norm -3
}

# Menu: calm, 96 bpm. Game: driving, 128 bpm. Frequencies in Hz.
track Menu_1 0.625 "261.6:329.6:392.0:65.4" "220.0:261.6:329.6:55.0" "174.6:220.0:261.6:43.7" "196.0:246.9:293.7:49.0"
track Menu_2 0.625 "293.7:349.2:440.0:73.4" "233.1:293.7:349.2:58.3" "261.6:329.6:392.0:65.4" "220.0:277.2:329.6:55.0"
track Game_1 0.469 "220.0:261.6:329.6:55.0" "196.0:246.9:293.7:49.0" "174.6:220.0:261.6:43.7" "196.0:246.9:293.7:49.0"
track Game_2 0.469 "246.9:293.7:370.0:61.7" "220.0:277.2:329.6:55.0" "196.0:246.9:293.7:49.0" "220.0:277.2:329.6:55.0"

sound() {  # name sox-synth-arguments...
    local name=$1; shift
    sox -n "${enc[@]}" "$assets/Sounds/$name.ogg" "$@"
}
sound Click_1 synth 0.06 sine 1400-900 fade 0 0.06 0.04 gain -6
sound Back_1 synth 0.09 sine 900-500 fade 0 0.09 0.06 gain -6
sound Coin_1 synth 0.08 square 1319 synth 0.18 square 1760 fade 0 0.26 0.12 gain -14
sound Reward_1 synth 0.5 pluck 523.3 pluck 659.3 pluck 784.0 delay 0 0.08 0.16 remix - fade 0 0.6 0.3 gain -8
sound Horn_1 synth 0.5 sawtooth 392 sawtooth 494 remix - lowpass 1800 fade 0.02 0.5 0.05 gain -12
sound Crash_1 synth 0.45 brownnoise fade 0 0.45 0.4 lowpass 2500 gain -4
# The engine loop: a low sawtooth hum the car's audio source pitches up with the rpm.
sound Engine_1 synth 1.0 sawtooth 55 sawtooth 110 square 27.5 remix - lowpass 900 tremolo 18 40 gain -10
sound Nitro_1 synth 0.8 pinknoise highpass 1500 fade 0.05 0.8 0.4 gain -10
echo "generated into $assets"
