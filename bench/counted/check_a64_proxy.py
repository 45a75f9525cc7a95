#!/usr/bin/env python3
"""The A64 translation of AArch32 instructions (a64_proxy.py) on a table of
the kinds the armhf modules execute: each translation is the expected one,
and llvm-mc assembles all of them as A64.

    check_a64_proxy.py
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import a64_proxy  # noqa: E402

CASES = [
    # D register k is the half of v k/2 it lies in; a list of whole Q
    # registers is Q registers, any other list D ones from the first.
    ("vld1.8 {d16, d17}, [r0]!", ["ld1 {v8.16b}, [x0], #16"]),
    ("vst2.16 {d20, d21, d22, d23}, [r2]!", ["st2 {v10.8h, v11.8h}, [x2], #32"]),
    ("vst3.16 {d17, d19, d21}, [r1]!", ["st3 {v8.4h, v9.4h, v10.4h}, [x1], #24"]),
    ("vst4.32 {d16, d17, d18, d19}, [r0]", ["st4 {v8.2s, v9.2s, v10.2s, v11.2s}, [x0]"]),
    ("vst1.16 {d16}, [r0], r2", ["st1 {v8.4h}, [x0], x2"]),
    ("vtbl.8 d0, {d2, d3}, d4", ["tbl v0.8b, {v1.16b}, v2.8b"]),
    ("vshr.u16 q11, q10, #2", ["ushr v11.8h, v10.8h, #2"]),
    ("vand q11, q11, q8", ["and v11.16b, v11.16b, v8.16b"]),
    ("vorr.i32 q8, #0xff000000", ["orr v8.4s, #1"]),
    ("vmovn.i32 d17, q9", ["xtn v8.4h, v9.4s"]),
    ("vzip.16 q8, q9", ["zip1 v8.8h, v8.8h, v9.8h", "zip2 v9.8h, v8.8h, v9.8h"]),
    ("vmov.32 r0, d17[1]", ["umov w0, v8.s[1]"]),
    ("vmov.i64 d3, #0xff00", ["movi d1, #0"]),
    # Core instructions: Thumb's two-operand forms, shifted operands,
    # immediates A64 encodes, addressing modes kept.
    ("ands r2, r4", ["ands w2, w2, w4"]),
    ("and.w r2, r2, r3, lsr #1", ["and w2, w2, w3, lsr #1"]),
    ("bic r1, r1, #2155905152", ["and w1, w1, #0xff"]),
    ("add r2, pc", ["add w2, w2, w28"]),
    ("ldrh.w r3, [r0, r1, lsl #1]", ["ldrh w3, [x0, x1, lsl #1]"]),
    ("ldrh r3, [r2], #2", ["ldrh w3, [x2], #2"]),
    ("strd r0, r1, [sp, #92]", ["stp w0, w1, [sp, #8]"]),
    ("str sp, [r0]", ["str w29, [x0]"]),
    ("mla r0, r1, r2, r3", ["madd w0, w1, w2, w3"]),
    ("smultt r0, r1, r2", ["mul w0, w1, w2"]),
    ("smlabb r0, r1, r2, r3", ["madd w0, w1, w2, w3"]),
    ("pkhtb r0, r1, r2, asr #16", ["orr w0, w1, w2, asr #16"]),
    # Predicated: the flags pick the value; IT itself is dropped.
    ("it ne", []),
    ("movne r7, r0", ["csel w7, w0, w7, ne"]),
    ("cmpge.w r1, r2", ["ccmp w1, w2, #0, ge"]),
    ("push {r4, r5, r6, lr}", ["stp w4, w5, [sp, #-8]!", "stp w6, w30, [sp, #-8]!"]),
    ("stmhs r0!, {r1, r3, r12, lr}", ["stp w1, w3, [x0], #8", "stp w12, w30, [x0], #8"]),
]
UNKNOWN = [("uadd8 r0, r1, r2", ["orr w0, w1, w2"]),
           ("vcvt.f32.u32 q8, q8", ["orr v8.16b, v8.16b, v8.16b"])]


def main():
    failures = []
    everything = []
    for line, expected in CASES + UNKNOWN:
        got, unknown = a64_proxy.translate([line])
        everything += got
        if got != expected:
            failures.append(f"{line}: {got}, not {expected}")
        if unknown != ([line.split()[0]] if (line, expected) in UNKNOWN else []):
            failures.append(f"{line}: unknown {unknown}")
    result = subprocess.run(["llvm-mc", "-triple=aarch64", "-mattr=+neon", "-o", "/dev/null"],
                            input="\n".join(everything) + "\n", capture_output=True, text=True)
    if result.returncode != 0:
        failures.append(f"llvm-mc refuses the translations: {result.stderr}")
    for failure in failures:
        print(failure)
    print(f"{len(CASES) + len(UNKNOWN) - len(failures)} of {len(CASES) + len(UNKNOWN)} "
          "translations as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
