#!/bin/sh
# Builds the scene programs into DIR: DIR/scene.nes and DIR/scene.sfc.
# Needs python3 and cc65 (ca65, ld65).
set -eu
art=$(cd "$(dirname "$0")" && pwd)
out=$1
python3 "$art/make_art.py" "$art/scene.txt" "$out"
for system in nes snes; do
    ca65 --bin-include-dir "$out" -o "$out/${system}_scene.o" "$art/${system}_scene.s"
done
ld65 -C "$art/nes.cfg" -o "$out/scene.nes" "$out/nes_scene.o"
ld65 -C "$art/snes.cfg" -o "$out/scene.sfc" "$out/snes_scene.o"
python3 "$art/snes_checksum.py" "$out/scene.sfc"
