#!/usr/bin/env python3
"""Modeled cycles of the translated blocks a program runs under qemu-user,
from the block lines of the counting plugin (insn_count.c, blocks=on).

    block_cycles.py ARCHITECTURE PLUGIN PROGRAM [EMULATOR...]

Each block is disassembled by llvm-mc and run by llvm-mca as a loop body on
each CPU model, and its cycles a turn weighed by the runs qemu counted.
Prints the instructions and, for each model, the modeled cycles and the
resource bound (llvm-mca's block throughput, every latency hidden).

What the models are made to do as a real core does: a conditional branch is
predicted, not waited on (the in-order models stall it on its flags), and a
call or return is a branch (llvm-mca charges a call 100 cycles), so every
branch is modeled as an unconditional one.  LLVM has AArch32 models of none
of these cores but the A57: armhf code runs natively on that one and, on
the others, as its translation to A64 one instruction for one (a64_proxy.py).
"""
import argparse
import collections
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

import a64_proxy

# Each model: its name in the tables, llvm-mca's -mcpu, and the llvm-mca that
# has it (Debian 12's llvm 14 has no Neoverse N1 of its own: it models it as
# an A57).
MODELS = (
    ("A53", "cortex-a53", ("llvm-mca-14", "llvm-mca")),
    ("A55", "cortex-a55", ("llvm-mca-14", "llvm-mca")),
    ("A72", "cortex-a57", ("llvm-mca-14", "llvm-mca")),  # LLVM's A72 is its A57
    ("N1", "neoverse-n1", ("llvm-mca-19",)),
)
# The model with a native AArch32 model, by its -mcpu.
AARCH32_NATIVE = {"cortex-a57"}
ITERATIONS = 1000

Block = collections.namedtuple("Block", "vaddr insns")  # insns: each one's bytes, as hex


def read_blocks(path):
    """The runs of each block of a plugin log, by Block, and the log's count."""
    runs = collections.Counter()
    total = None
    with open(path, encoding="ascii") as lines:
        for line in lines:
            words = line.split()
            if words[:1] == ["insns"]:
                total = int(words[1])
            elif words[:1] == ["block"]:
                runs[Block(int(words[1], 16), tuple(words[3].split(",")))] += int(words[2])
    if total is None:
        sys.exit(f"no count in {path}")
    return runs, total


def count_blocks(emulator, plugin, words, folder):
    """The runs of each block and the instructions qemu executes for WORDS
    (a program and its arguments) under EMULATOR (qemu-user's words)."""
    handle, log = tempfile.mkstemp(suffix=".log", dir=folder)
    os.close(handle)
    subprocess.run([*emulator, "-plugin", plugin + ",blocks=on", "-d", "plugin", "-D", log,
                    *words], check=True)
    runs, total = read_blocks(log)
    os.remove(log)
    counted = sum(n * len(block.insns) for block, n in runs.items())
    if counted != total:
        sys.exit(f"the blocks of {' '.join(words)} count {counted} instructions, qemu {total}")
    return runs, total


def is_thumb(block):
    """Whether an armhf block is Thumb: it has 16-bit instructions, or every
    32-bit one opens with a Thumb 32-bit prefix (0b11101, 0b11110, 0b11111),
    which ARM instructions, almost all unconditional, seldom do."""
    return any(len(insn) == 4 for insn in block.insns) or all(
        int(insn[2:4], 16) >= 0xE8 for insn in block.insns)


def mode(architecture, block):
    """The block's instruction set: a64, thumb or arm."""
    if architecture == "arm64":
        return "a64"
    return "thumb" if is_thumb(block) else "arm"


TRIPLES = {"a64": "aarch64-linux-gnu", "thumb": "thumbv8a-linux-gnueabihf",
           "arm": "armv8a-linux-gnueabihf"}


def thumb_bytes(insn):
    """A Thumb instruction's own bytes, two or four by its first halfword:
    qemu gives the last instruction of some blocks with the halfword after
    it, and of a 32-bit one that crosses into the next page only the
    halfword before it, which stands in as a `nop.w` (a block's setup, run
    once a row)."""
    if int(insn[2:4], 16) < 0xE8:
        return insn[:4]
    return insn[:8] if len(insn) >= 8 else "aff30080"


def disassemble(block, isa):
    """The block's instruction set and its instructions as llvm-mc prints
    them, one for each.  A
    block taken for ARM that does not decode as ARM is Thumb: a 16-bit
    instruction given with the halfword after it, where that halfword opens
    a 32-bit instruction, reads as no 32-bit Thumb prefix."""
    if isa == "arm":
        lines = try_disassemble(block, isa)
        return (isa, lines) if isinstance(lines, list) else disassemble(block, "thumb")
    lines = try_disassemble(block, isa)
    if not isinstance(lines, list):
        sys.exit(lines)
    return isa, lines


def try_disassemble(block, isa):
    """The block's instructions as llvm-mc prints them, or why not."""
    insns = [thumb_bytes(insn) for insn in block.insns] if isa == "thumb" else block.insns
    data = " ".join("0x" + insn[i:i + 2] for insn in insns for i in range(0, len(insn), 2))
    result = subprocess.run(["llvm-mc", "--disassemble", f"-triple={TRIPLES[isa]}",
                             "-mattr=+neon"],
                            input=data, capture_output=True, text=True, check=True)
    lines = [line.strip() for line in result.stdout.splitlines()]
    lines = [re.sub(r"\s+", " ", line.split("@")[0].split("//")[0]).strip() for line in lines
             if line and not line.startswith(".")]
    if len(lines) != len(block.insns) or result.stderr.strip():
        return (f"llvm-mc decodes the block at {block.vaddr:#x} ({isa}) as {lines}: "
                f"{result.stderr.strip()}")
    return lines


A64_BRANCH = re.compile(r"(b|bl|br|blr|ret|cbn?z|tbn?z|b\.\w+)")
AARCH32_BRANCH = re.compile(r"(b|bl|blx|bx)(eq|ne|hs|cs|lo|cc|mi|pl|vs|vc|hi|ls|ge|lt|gt|le)?"
                            r"(\.w|\.n)?|cbn?z|tb[bh](\.w)?")


def is_branch(isa, line):
    pattern = A64_BRANCH if isa == "a64" else AARCH32_BRANCH
    return pattern.fullmatch(line.split()[0]) is not None


def model_lines(lines, isa, native):
    """The block as the model runs it: every branch unconditional, and
    AArch32 code as A64 where the model is not `native` to it.  Also the
    instructions a64_proxy did not know."""
    if isa != "a64":
        # A return by pop or ldm is a load here and a branch after the block.
        lines = [re.sub(r"\bpc}", "lr}", line) for line in lines]
    body, unknown = [], []
    for line in lines:
        if is_branch(isa, line):
            body.append("b #0")
        elif isa == "a64" or native:
            body.append(line)
        else:
            translated, missing = a64_proxy.translate([line])
            body.extend(translated)
            unknown.extend(missing)
    return body, unknown


def llvm_mca(tool, triple, cpu, regions):
    """Cycles a turn and the block throughput of each region (name: lines)
    as a loop, by one llvm-mca run, and the lines llvm-mca refused, each
    (region, line), modeled as a nop instead."""
    regions = {name: list(lines) for name, lines in regions.items() if lines}
    refused = []
    while True:
        text, starts = [], []
        for name, lines in regions.items():
            starts.append((len(text) + 2, name))  # the region's first line, from 1
            text += [f"# LLVM-MCA-BEGIN {name}", *lines, "# LLVM-MCA-END"]
        result = subprocess.run([tool, f"-mtriple={triple}", f"-mcpu={cpu}",
                                 f"-iterations={ITERATIONS}", "-all-views=false",
                                 "-summary-view", "-"],
                                input="\n".join(text) + "\n", capture_output=True, text=True)
        if result.returncode == 0:
            break
        bad = {int(m.group(1)) for m in re.finditer(r"<stdin>:(\d+):\d+: error", result.stderr)}
        if not bad:
            sys.exit(f"{tool} -mcpu={cpu} failed: {result.stderr}")
        for line in bad:
            first, name = max((s for s in starts if s[0] <= line), key=lambda s: s[0])
            refused.append((name, regions[name][line - first]))
            regions[name][line - first] = "nop"
    found = {}
    for part in re.split(r"\n\[\d+\] Code Region - ", "\n" + result.stdout)[1:]:
        name = part.split("\n", 1)[0].strip()
        iterations = int(re.search(r"Iterations:\s+(\d+)", part).group(1))
        cycles = int(re.search(r"Total Cycles:\s+(\d+)", part).group(1))
        bound = float(re.search(r"Block RThroughput:\s+([\d.]+)", part).group(1))
        found[name] = (cycles / iterations, bound)
    return found, refused


def available_models():
    """The models with an llvm-mca installed: (name, cpu, tool)."""
    models = []
    for name, cpu, tools in MODELS:
        tool = next((t for t in tools if shutil.which(t)), None)
        if tool:
            models.append((name, cpu, tool))
    return models


def runs_as_a64(architecture, model):
    """Whether the model runs this architecture's code as A64."""
    cpu = next(cpu for name, cpu, _ in MODELS if name == model)
    return architecture == "arm64" or cpu not in AARCH32_NATIVE


def missing_models():
    """The models no installed llvm-mca has, each with the tools it needs."""
    have = {name for name, _, _ in available_models()}
    return [f"{name}: no {' or '.join(tools)}" for name, _, tools in MODELS if name not in have]


def block_models(architecture, blocks, jobs=4):
    """Each model's (cycles a turn, resource bound) of each block, by model
    name and block, and the instructions modeled as something else (AArch32
    ones the translation does not know, lines llvm-mca refuses), with the
    blocks they are in."""
    isas = {block: mode(architecture, block) for block in blocks}
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        texts = pool.map(lambda block: disassemble(block, isas[block]), blocks)
        decoded = dict(zip(blocks, texts))
    names = {block: f"b{i}" for i, block in enumerate(blocks)}
    unknown = collections.defaultdict(set)
    runs = []
    for model, cpu, tool in available_models():
        native = architecture == "armhf" and cpu in AARCH32_NATIVE
        by_isa = collections.defaultdict(dict)
        for block, (isa, lines) in decoded.items():
            body, missing = model_lines(lines, isa, native)
            for mnemonic in missing:
                unknown[mnemonic].add(block)
            by_isa[isa if native else "a64"][names[block]] = body
        for isa, regions in by_isa.items():
            # Small batches, run side by side.
            items = list(regions.items())
            for start in range(0, len(items), 64):
                runs.append((model, tool, TRIPLES[isa], cpu, dict(items[start:start + 64])))
    results = collections.defaultdict(dict)
    by_name = {name: block for block, name in names.items()}
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for (model, *_), (found, refused) in zip(runs, pool.map(lambda r: llvm_mca(*r[1:]), runs)):
            results[model].update(found)
            for name, line in refused:
                unknown[f"{line.split()[0]} (as llvm-mca refuses it on {model})"].add(by_name[name])
    return ({model: {by_name[n]: value for n, value in found.items()}
             for model, found in results.items()}, unknown)


def weigh(runs, modeled):
    """Modeled cycles and resource bound of `runs` (a count of each block's
    runs) on one model: the sums of each block's, times its runs."""
    cycles = sum(n * modeled.get(block, (0, 0))[0] for block, n in runs.items())
    bound = sum(n * modeled.get(block, (0, 0))[1] for block, n in runs.items())
    return cycles, bound


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("architecture", choices=("arm64", "armhf"))
    parser.add_argument("plugin", help="libinsn_count.so")
    parser.add_argument("program")
    parser.add_argument("emulator", nargs=argparse.REMAINDER, help="qemu-user and its options")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        runs, total = count_blocks(args.emulator, args.plugin, [args.program], folder)
    modeled, unknown = block_models(args.architecture, list(runs))
    print(f"insns {total}")
    for model, _, _ in available_models():
        cycles, bound = weigh(runs, modeled[model])
        print(f"{model} cycles {cycles:.0f} bound {bound:.0f}")
    for model in missing_models():
        print(f"(no model {model})")
    for mnemonic in sorted(unknown):
        print(f"(not modeled as itself: {mnemonic})")


if __name__ == "__main__":
    main()
