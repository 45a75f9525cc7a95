#!/usr/bin/env python3
"""Writes a 32 KiB LoROM image's header checksum, as the console's boot
programs and emulators check it.  Usage: snes_checksum.py ROM."""
import sys

rom = bytearray(open(sys.argv[1], "rb").read())
# The complement/checksum pair always adds 2 x 0xff to the sum, so the sum
# with the placeholder $ffff/$0000 in place is the final one.
rom[0x7FDC:0x7FE0] = b"\xff\xff\x00\x00"
total = sum(rom) & 0xFFFF
rom[0x7FDC:0x7FE0] = (total ^ 0xFFFF).to_bytes(2, "little") + total.to_bytes(2, "little")
open(sys.argv[1], "wb").write(rom)
