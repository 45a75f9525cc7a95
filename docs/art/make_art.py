#!/usr/bin/env python3
"""Turns scene.txt into the binary data the NES and SNES programs include.

Usage: make_art.py scene.txt OUTDIR.  Writes nes.chr, nes_palette.bin,
nes_map.bin, nes_oam.bin, snes.chr, snes_palette.bin, snes_map1.bin and
snes_map2.bin.
"""
import sys
from pathlib import Path


def read_scene(path):
    tiles, names, blocks, palettes, keys, objects = [], {}, {}, {}, {}, []
    map_rows, area_rows = [], []
    lines = Path(path).read_text().splitlines()
    i = 0
    while i < len(lines):
        words = lines[i].split("#")[0].split()
        i += 1
        if not words:
            continue
        if words[0] == "palette":
            palettes[int(words[1])] = [
                (int(nes, 16), int(rgb, 16)) for nes, rgb in (w.split(":") for w in words[2:6])
            ]
        elif words[0] == "block":
            width, height = (int(n) for n in words[2].split("x"))
            rows = lines[i:i + 8 * height]
            i += 8 * height
            blocks[words[1]] = (len(tiles), width, height)
            for ty in range(height):
                for tx in range(width):
                    names[f"{words[1]}{ty * width + tx}" if width * height > 1 else words[1]] = len(tiles)
                    tiles.append([[int(c) if c != "." else 0 for c in rows[ty * 8 + y][tx * 8:tx * 8 + 8]]
                                  for y in range(8)])
        elif words[0] == "key":
            keys[words[1]] = words[2]
        elif words[0] == "map":
            map_rows = [lines[i + r].ljust(32) for r in range(30)]
            i += 30
        elif words[0] == "areas":
            area_rows = [[int(c) for c in lines[i + r]] for r in range(15)]
            i += 15
        elif words[0] == "object":
            objects.append((words[1], int(words[2]), int(words[3]), int(words[4])))
    tile_map = [[names[keys.get(c, c)] if c != " " else names["sky"] for c in row] for row in map_rows]
    return tiles, blocks, palettes, tile_map, area_rows, objects


def planes(tile, plane):
    return bytes(sum(((px >> plane) & 1) << (7 - x) for x, px in enumerate(row)) for row in tile)


def nes_data(tiles, blocks, palettes, tile_map, area_rows, objects):
    chr_rom = b"".join(planes(t, 0) + planes(t, 1) for t in tiles).ljust(8192, b"\0")
    background = [c for p in range(4) for c in palettes[p]]
    sprites = [c for p in range(4, 8) for c in palettes.get(p, palettes[4])]
    palette = bytes(nes for nes, _ in background + sprites)
    attributes = bytearray(64)
    for ay, row in enumerate(area_rows):
        for ax, pal in enumerate(row):
            attributes[(ay // 2) * 8 + ax // 2] |= pal << (((ay & 1) * 2 + (ax & 1)) * 2)
    nametable = bytes(t for row in tile_map for t in row) + bytes(attributes)
    oam = bytearray(b"\xff" * 256)
    for slot, (pal, col, row, tile) in enumerate(object_tiles(blocks, objects)):
        # A sprite shows one line below its Y.
        oam[slot * 4:slot * 4 + 4] = bytes([row * 8 - 1, tile, pal - 4, col * 8])
    return chr_rom, palette, nametable, bytes(oam)


def object_tiles(blocks, objects):
    """(palette, column, row, tile) for every tile of every object."""
    for name, pal, col, row in objects:
        first, width, height = blocks[name]
        for k in range(width * height):
            yield pal, col + k % width, row + k // width, first + k


def snes_data(tiles, blocks, palettes, tile_map, area_rows, objects):
    chr_data = b"".join(
        bytes(b for y in range(8) for b in (planes(t, 0)[y], planes(t, 1)[y])) + bytes(16) for t in tiles)
    palette = bytearray()
    for p in range(8):
        for rgb in [rgb for _, rgb in palettes.get(p, palettes[0])] + [0] * 12:
            r, g, b = rgb >> 16, (rgb >> 8) & 255, rgb & 255
            palette += ((b >> 3) << 10 | (g >> 3) << 5 | r >> 3).to_bytes(2, "little")
    # 224 lines show the NES map's rows 1 to 28; the objects go on a layer of their own.
    layer1, layer2 = bytearray(2048), bytearray(2048)
    for row in range(28):
        for col in range(32):
            entry = tile_map[row + 1][col] | area_rows[(row + 1) // 2][col // 2] << 10
            layer1[(row * 32 + col) * 2:(row * 32 + col) * 2 + 2] = entry.to_bytes(2, "little")
    for pal, col, row, tile in object_tiles(blocks, objects):
        at = ((row - 1) * 32 + col) * 2
        # Priority set: above layer 1, as sprites are above the background.
        layer2[at:at + 2] = (tile | pal << 10 | 1 << 13).to_bytes(2, "little")
    return chr_data, bytes(palette), bytes(layer1), bytes(layer2)


def main():
    scene, out = sys.argv[1], Path(sys.argv[2])
    tiles, blocks, palettes, tile_map, area_rows, objects = read_scene(scene)
    files = ("nes.chr", "nes_palette.bin", "nes_map.bin", "nes_oam.bin") + \
        ("snes.chr", "snes_palette.bin", "snes_map1.bin", "snes_map2.bin")
    data = nes_data(tiles, blocks, palettes, tile_map, area_rows, objects) + \
        snes_data(tiles, blocks, palettes, tile_map, area_rows, objects)
    for name, contents in zip(files, data):
        (out / name).write_bytes(contents)


if __name__ == "__main__":
    main()
