#!/bin/sh
# Makes the six event sounds with sox: short, soft tones, 16-bit PCM mono at
# 22050 Hz. Run it from anywhere; the files land beside this script.
set -eu

cd "$(dirname "$0")"
command -v sox >/dev/null || { echo "make-sounds.sh: sox is needed" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

sox() { command sox -R -D "$@"; }  # the same files on every run: no dither, fixed seed

fmt="-r 22050 -b 16 -c 1 -e signed-integer"

# tone FILE SECONDS FREQUENCY: a soft bell-like note, a sine with a quiet
# octave above it, a quick attack and a long fade.
tone() {
    out=$1 len=$2
    shift 2
    sox -n $fmt "$tmp/a.wav" synth "$len" sine "$1" fade q 0.005 "$len" "$(awk "BEGIN { print $len * 0.8 }")"
    sox -n $fmt "$tmp/b.wav" synth "$len" sine "$(awk "BEGIN { print $1 * 2 }")" fade q 0.005 "$len" "$(awk "BEGIN { print $len * 0.9 }")" vol 0.25
    sox -m "$tmp/a.wav" "$tmp/b.wav" $fmt "$out"
}

# finish NAME PARTS...: joins the parts, sets a comfortable level, writes NAME.wav.
finish() {
    name=$1
    shift
    sox "$@" $fmt "$tmp/joined.wav"
    sox "$tmp/joined.wav" $fmt "$name.wav" norm -8
}

# click: a tick of a few milliseconds.
sox -n $fmt "$tmp/click.wav" synth 0.025 sine 2000 fade q 0.001 0.025 0.02
finish click "$tmp/click.wav"

# reminder: two descending chimes, about a second.
tone "$tmp/r1.wav" 0.45 1046.5
tone "$tmp/r2.wav" 0.55 784
finish reminder "$tmp/r1.wav" "$tmp/r2.wav"

# connect: a rising pair of notes; disconnect: the same pair falling.
tone "$tmp/c1.wav" 0.12 523.25
tone "$tmp/c2.wav" 0.22 784
finish connect "$tmp/c1.wav" "$tmp/c2.wav"
tone "$tmp/d1.wav" 0.12 784
tone "$tmp/d2.wav" 0.22 523.25
finish disconnect "$tmp/d1.wav" "$tmp/d2.wav"

# drop: a short downward glide, a page turning over.
sox -n $fmt "$tmp/drop.wav" synth 0.2 sine 880-440 fade q 0.005 0.2 0.12
finish drop "$tmp/drop.wav"

# restriction: three quick notes on one pitch, clear but not harsh.
tone "$tmp/s1.wav" 0.11 659.25
tone "$tmp/s2.wav" 0.11 659.25
tone "$tmp/s3.wav" 0.25 659.25
finish restriction "$tmp/s1.wav" "$tmp/s2.wav" "$tmp/s3.wav"
