"""AArch32 instructions (Thumb or ARM, as llvm-mc prints them) as A64 ones,
for the CPU models LLVM has no AArch32 model of: each instruction becomes the
A64 instruction of the same kind on the same registers, so that the model
sees the same units, latencies and dependencies.

    translate(["vld1.8 {d16, d17}, [r0]!", ...]) -> ["ld1 {v8.16b}, [x0], #16", ...], unknown

What does not carry over: r0-r12 are w0-w12, lr w30, pc w28; Q register n
is v n and D register k the half of v k/2 it is (a D register written alone
makes its whole Q register wait).  Immediates become ones A64 encodes, of
the same kind; addressing modes stay (offset, pre- or post-indexed,
register), with offsets A64 encodes.  A predicated instruction reads the
flags (csel, ccmp) where A64 has one like it, and is unconditional where it
has none (loads and stores); IT is dropped.  Register lists of ldm, stm,
push and pop are pairs (ldp, stp).  vzip, vuzp and vtrn, which write both
their registers, are two instructions (zip1 and zip2...).  The 16-bit
multiplies (smulbb...) are mul or madd, pkhbt and pkhtb an orr of a
shifted register.  Branches are
left to the caller.  Whatever this does not know becomes an orr of its
registers, and is named in `unknown`.
"""
import re

CONDITIONS = ("eq", "ne", "hs", "cs", "lo", "cc", "mi", "pl", "vs", "vc", "hi", "ls", "ge", "lt",
              "gt", "le", "al")
SPECIAL = {"sp": "sp", "lr": "30", "pc": "28", "sb": "9", "sl": "10", "fp": "11", "ip": "12"}


def operands(text):
    """The operands, split at the commas outside brackets and braces."""
    parts, depth, current = [], 0, ""
    for char in text:
        if char in "[{":
            depth += 1
        elif char in "]}":
            depth -= 1
        if char == "," and depth == 0:
            parts.append(current.strip())
            current = ""
        else:
            current += char
    if current.strip():
        parts.append(current.strip())
    return parts


def core(reg, wide=False):
    """An AArch32 core register as A64's: w (or x for an address)."""
    reg = reg.rstrip("!")
    number = SPECIAL.get(reg, reg[1:] if re.fullmatch(r"r\d+", reg) else None)
    if number is None:
        return None
    if number == "sp":
        return "sp" if wide else "wsp"
    return ("x" if wide else "w") + number


def vreg(reg):
    """The A64 vector register number of a D or Q register."""
    m = re.fullmatch(r"([dq])(\d+)(\[\d+\])?", reg)
    if not m:
        return None
    n = int(m.group(2))
    return n // 2 if m.group(1) == "d" else n


def is_q(reg):
    return reg.startswith("q")


def arrangement(bits, q):
    """The A64 arrangement of `bits`-bit elements in a D (or Q) register."""
    lanes = {8: 8, 16: 4, 32: 2, 64: 1}[bits] * (2 if q else 1)
    return f".{lanes}{ {8: 'b', 16: 'h', 32: 's', 64: 'd'}[bits]}"


def split_mnemonic(mnemonic):
    """(operation, datatype bits or None) of a NEON mnemonic such as
    vshr.u16."""
    parts = mnemonic.split(".")
    name = parts[0]
    bits = None
    for part in parts[1:]:
        m = re.fullmatch(r"[iusfp]?(8|16|32|64)", part)
        if m:
            bits = int(m.group(1))
    return name, bits


# Core operations with an A64 instruction of the same name (after the flag
# suffix), and how their immediates look.
ARITHMETIC = {"add", "sub", "adc", "sbc", "rsb", "rsc"}
LOGICAL = {"and", "orr", "eor", "bic", "orn"}
SHIFTS = {"lsl", "lsr", "asr", "ror"}
COMPARES = {"cmp": "cmp", "cmn": "cmn", "tst": "tst", "teq": "tst"}
EXTENDS = {"uxth", "uxtb", "sxth", "sxtb"}
BITFIELDS = {"ubfx", "sbfx", "bfi", "bfc"}
# Loads and stores A64 has of the same name, by the bytes they move.
LOADS = {"ldr": 4, "str": 4, "ldrh": 2, "strh": 2, "ldrsh": 2, "ldrb": 1, "strb": 1, "ldrsb": 1}


def strip_condition(name, known):
    """(operation, flag suffix s, condition) of a core mnemonic, taking the
    longest known operation that leaves a valid suffix."""
    for op in sorted(known, key=len, reverse=True):
        if not name.startswith(op):
            continue
        rest = name[len(op):]
        s = ""
        if rest.startswith("s") and rest[1:] in CONDITIONS + ("",) and rest not in CONDITIONS:
            s, rest = "s", rest[1:]
        if rest in CONDITIONS + ("",):
            return op, s, "" if rest == "al" else rest
    return None


def immediate(kind, value):
    """An immediate A64 encodes for an operation of this kind."""
    if kind == "logical":
        return "#0xff"
    try:
        number = int(value.lstrip("#"), 0)
    except ValueError:
        return "#1"
    return f"#{number}" if 0 <= number < 4096 else "#1"


def second(parts, kind):
    """The flexible second operand: a register, a shifted register or an
    immediate."""
    first = parts[0]
    if first.startswith("#"):
        return immediate(kind, first)
    reg = core(first)
    if len(parts) > 1:
        m = re.fullmatch(r"(lsl|lsr|asr|ror) #(\d+)", parts[1])
        if m and (m.group(1) != "ror" or kind == "logical"):
            return f"{reg}, {m.group(1)} #{int(m.group(2)) % 32}"
    return reg


def address(text, size, wide_index=True):
    """An A64 address of the AArch32 one, [rn, ...] with its writeback."""
    m = re.fullmatch(r"\[([^\]]*)\](!?)(?:, (.*))?", text.strip())
    if not m:
        return None
    inside = [p.strip() for p in m.group(1).split(",")]
    base = core(inside[0].split(":")[0], wide=True)
    if base is None:
        return None
    if m.group(3) is not None:  # post-indexed
        post = m.group(3)
        if post.startswith("#"):
            return f"[{base}], #{size}"
        return f"[{base}], {core(post, wide=True)}"
    if len(inside) == 1:
        return f"[{base}]" + (f", #{size}" if m.group(2) else "")
    if inside[1].startswith("#"):
        return f"[{base}, #{size}]" + m.group(2)
    index = core(inside[1].lstrip("-"), wide=wide_index)
    scale = {1: 0, 2: 1, 4: 2, 8: 3}.get(size, 0)
    if len(inside) > 2 and scale:
        return f"[{base}, {index}, lsl #{scale}]"
    return f"[{base}, {index}]"


def core_instruction(name, ops):
    """An A64 instruction list for a core (non-NEON) instruction, or None."""
    if re.fullmatch(r"sm(ul|la)[bt][bt]", name):  # 16-bit multiplies, on the multiplier
        regs = [core(o) for o in ops]
        return [f"madd {regs[0]}, {regs[1]}, {regs[2]}, {regs[3]}" if name[2] == "l" else
                f"mul {regs[0]}, {regs[1]}, {regs[2]}"]
    if name in ("pkhbt", "pkhtb"):  # two registers' halves: an ALU op of a shifted operand
        regs = [core(o) for o in ops[:3]]
        shift = f", {ops[3]}" if len(ops) > 3 else ""
        return [f"orr {regs[0]}, {regs[1]}, {regs[2]}{shift}"]
    found = strip_condition(name, ARITHMETIC | LOGICAL | SHIFTS | set(COMPARES) | EXTENDS
                            | BITFIELDS | {"mov", "mvn", "movw", "movt", "mul", "mla", "mls",
                                           "umull", "smull", "umlal", "clz", "rev", "rev16",
                                           "rbit", "adr"})
    if found is None:
        return None
    op, s, cond = found
    regs = [core(o) for o in ops]
    if op in COMPARES:
        if cond:
            return [f"ccmp {regs[0]}, {regs[1] or '#1'}, #0, {cond}"]
        kind = "logical" if op in ("tst", "teq") else "arith"
        return [f"{COMPARES[op]} {regs[0]}, {second(ops[1:], kind)}"]
    if cond:  # a predicated result: the flags pick the new or the old value
        sources = [r for r in regs[1:] if r] or [regs[0]]
        return [f"csel {regs[0]}, {sources[0]}, {regs[0]}, {cond}"]
    d = regs[0]
    if op in ("mov", "mvn"):
        if ops[1].startswith("#"):
            return [f"mov {d}, #1"]
        if len(ops) > 2:  # mov rd, rm, lsl #n is a shift
            return [f"{ops[2][:3]} {d}, {regs[1]}, #{int(ops[2][5:]) % 32}"]
        return [f"{'mov' if op == 'mov' else 'mvn'} {d}, {regs[1]}"]
    if op == "movw":
        return [f"movz {d}, #1"]
    if op == "movt":
        return [f"movk {d}, #1, lsl #16"]
    if op == "adr":
        return [f"adr x{d[1:]}, #0"]
    if op in SHIFTS:
        n, src = (ops[1:], regs[1]) if len(ops) == 3 else (ops[1:], d)
        amount = n[-1]
        if amount.startswith("#"):
            return [f"{op} {d}, {src}, #{int(amount[1:]) % 32}"]
        return [f"{op} {d}, {src}, {core(amount)}"]
    if op in ("mul", "mla", "mls"):
        a, b = (regs[1], regs[2]) if len(ops) > 2 else (d, regs[1])
        if op == "mul":
            return [f"mul {d}, {a}, {b}"]
        return [f"{'madd' if op == 'mla' else 'msub'} {d}, {a}, {b}, {regs[3]}"]
    if op in ("umull", "smull", "umlal"):
        return [f"{op[0]}{'maddl' if op == 'umlal' else 'mull'} x{d[1:]}, {regs[2]}, {regs[3]}"
                + (f", x{d[1:]}" if op == "umlal" else "")]
    if op in EXTENDS or op in ("clz", "rev", "rev16", "rbit"):
        return [f"{op} {d}, {regs[1]}"]
    if op in BITFIELDS:
        if op == "bfc":
            return [f"bfi {d}, wzr, {ops[1]}, {ops[2]}"]
        return [f"{op} {d}, {regs[1]}, {ops[2]}, {ops[3]}"]
    # Data processing: rd, rn, op2, or Thumb's rd, op2 with rn = rd.
    n, rest = (regs[1], ops[2:]) if len(ops) >= 3 and regs[1] else (d, ops[1:])
    kind = "logical" if op in LOGICAL else "arith"
    if op in ("rsb", "rsc"):
        if rest[0].startswith("#"):
            return [f"neg{s} {d}, {n}"]
        return [f"sub{s} {d}, {second(rest, kind)}, {n}"] if len(rest) == 1 else [
            f"sub{s} {d}, {core(rest[0])}, {n}"]
    if op in ("adc", "sbc") and rest[0].startswith("#"):
        return [f"{op}{s} {d}, {n}, wzr"]
    if op in ("adc", "sbc"):
        return [f"{op}{s} {d}, {n}, {core(rest[0])}"]
    if op in ("bic", "orn") and rest[0].startswith("#"):
        return [f"and {d}, {n}, #0xff"]
    flag = s if op in ("add", "sub", "and", "bic") else ""
    return [f"{op}{flag} {d}, {n}, {second(rest, kind)}"]


def register_list(text):
    return [r.strip() for r in text.strip("{} ").split(",")]


def core_memory(name, ops):
    """ldr/str and their kinds, ldrd/strd, ldm/stm, push and pop."""
    base = re.sub(r"(" + "|".join(CONDITIONS) + r")$", "", name) if name not in LOADS else name
    if base in ("push", "pop"):
        regs = [core(r) for r in register_list(ops[0])]
        pairs = [regs[i:i + 2] for i in range(0, len(regs), 2)]
        step = "[sp, #-8]!" if base == "push" else "[sp], #8"
        return [(f"stp {p[0]}, {p[1]}, " if len(p) == 2 else f"str {p[0]}, ") + step
                if base == "push" else
                (f"ldp {p[0]}, {p[1]}, " if len(p) == 2 else f"ldr {p[0]}, ") + step
                for p in pairs]
    m = re.fullmatch(r"(ldm|stm)(ia|db|fd|ea)?", base)
    if m:
        writeback = ops[0].endswith("!")
        b = core(ops[0], wide=True)
        regs = [core(r) for r in register_list(ops[1])]
        out = []
        for i in range(0, len(regs), 2):
            p = regs[i:i + 2]
            mem = f"[{b}], #8" if writeback else f"[{b}, #{4 * i}]"
            kind = "ldp" if m.group(1) == "ldm" else "stp"
            out.append(f"{kind} {p[0]}, {p[1]}, {mem}" if len(p) == 2 else
                       f"{kind[:2]}r {p[0]}, {mem.replace('#8', '#4')}")
        return out
    if base in ("ldrd", "strd"):
        mem = address(", ".join(ops[2:]), 8)
        return [f"{'ldp' if base == 'ldrd' else 'stp'} {core(ops[0])}, {core(ops[1])}, {mem}"]
    if base in LOADS:
        mem = address(", ".join(ops[1:]), LOADS[base])
        if mem is None:
            return None
        # sp as the register stored or loaded: A64 has no such form, w29 stands in.
        return [f"{base} {core(ops[0]).replace('wsp', 'w29')}, {mem}"]
    return None


def vlist(text, bits, structure=1):
    """An A64 register list for an AArch32 one of D registers, whether it is
    of Q registers and its length: a list of whole Q registers (d2n, d2n+1,
    ...) that vld1/vst1 or, four long, vld2/vst2 take loads or stores them
    whole; any other list is of D registers, from the v its first lies in,
    consecutive as A64 lists are."""
    regs = register_list(text)
    if "-" in text:  # {d16-d19}
        first, last = (int(r[1:]) for r in text.strip("{} ").split("-"))
        regs = [f"d{k}" for k in range(first, last + 1)]
    numbers = [int(r[1:]) for r in regs]
    whole = (len(numbers) % 2 == 0 and numbers[0] % 2 == 0
             and numbers == list(range(numbers[0], numbers[0] + len(numbers)))
             and (structure == 1 or len(numbers) == 2 * structure))
    first = numbers[0] // 2
    count = len(numbers) // 2 if whole else len(numbers)
    names = [f"v{(first + i) % 32}{arrangement(bits or 8, whole)}" for i in range(count)]
    return "{" + ", ".join(names) + "}", whole, count


NEON_SAME = {  # AArch32 name -> A64 name, all operands vectors of one arrangement
    "vadd": "add", "vsub": "sub", "vmul": "mul", "vmla": "mla", "vmls": "mls", "vand": "and",
    "vorr": "orr", "veor": "eor", "vbic": "bic", "vorn": "orn", "vbsl": "bsl", "vbit": "bit",
    "vbif": "bif", "vmvn": "mvn", "vceq": "cmeq", "vtst": "cmtst", "vpadd": "addp",
    "vabs": "abs", "vneg": "neg", "vcnt": "cnt",
}
NEON_SIGNED = {  # by the datatype's u or s
    "vshr": ("ushr", "sshr"), "vsra": ("usra", "ssra"), "vrshr": ("urshr", "srshr"),
    "vhadd": ("uhadd", "shadd"), "vrhadd": ("urhadd", "srhadd"), "vqadd": ("uqadd", "sqadd"),
    "vqsub": ("uqsub", "sqsub"), "vmax": ("umax", "smax"), "vmin": ("umin", "smin"),
    "vabd": ("uabd", "sabd"), "vcgt": ("cmhi", "cmgt"), "vcge": ("cmhs", "cmge"),
    "vmull": ("umull", "smull"), "vmlal": ("umlal", "smlal"), "vmovl": ("uxtl", "sxtl"),
    "vshll": ("ushll", "sshll"), "vqmovn": ("uqxtn", "sqxtn"), "vqshrn": ("uqshrn", "sqshrn"),
    "vqrshrn": ("uqrshrn", "sqrshrn"),
}
NEON_BYTEWISE = {"and", "orr", "eor", "bic", "orn", "bsl", "bit", "bif", "mvn", "cnt"}
NEON_NARROW = {"vmovn": "xtn", "vshrn": "shrn", "vrshrn": "rshrn"}
NEON_PAIRS = {"vzip": "zip", "vuzp": "uzp", "vtrn": "trn"}
NEON_STRUCT = {"vld1": "ld1", "vld2": "ld2", "vld3": "ld3", "vld4": "ld4", "vst1": "st1",
               "vst2": "st2", "vst3": "st3", "vst4": "st4"}


def neon_instruction(mnemonic, ops):
    """An A64 instruction list for a NEON one, or None."""
    name, bits = split_mnemonic(mnemonic)
    signed = re.search(r"\.s\d", mnemonic) is not None
    esize = bits or 8
    vops = [o for o in ops if vreg(o) is not None]

    def v(op, b=esize, q=None):
        return f"v{vreg(op)}{arrangement(b, is_q(op) if q is None else q)}"

    if name in NEON_STRUCT:
        lst, whole, count = vlist(ops[0], bits, int(name[-1]))
        mem = ops[1:]
        m = re.fullmatch(r"\[([^\]:]*)(?::\d+)?\](!?)", mem[0])
        if not m:
            return None
        base = core(m.group(1), wide=True)
        size = count * (16 if whole else 8)
        if len(mem) > 1:
            post = f", {core(mem[1], wide=True)}"
        else:
            post = f", #{size}" if m.group(2) else ""
        return [f"{NEON_STRUCT[name]} {lst}, [{base}]{post}"]
    if name in ("vldr", "vstr"):
        mem = address(", ".join(ops[1:]), 8)
        return [f"{'ldr' if name == 'vldr' else 'str'} {'q' if is_q(ops[0]) else 'd'}"
                f"{vreg(ops[0])}, {mem}"]
    if name in NEON_PAIRS:
        a, b = v(ops[0]), v(ops[1])
        return [f"{NEON_PAIRS[name]}1 {a}, {a}, {b}", f"{NEON_PAIRS[name]}2 {b}, {a}, {b}"]
    if name in NEON_NARROW:
        shift = f", #{ops[2].lstrip('#')}" if len(ops) > 2 else ""
        return [f"{NEON_NARROW[name]} {v(ops[0], esize // 2, False)}, "
                f"{v(ops[1], esize, True)}{shift}"]
    if name in ("vqmovn", "vqshrn", "vqrshrn"):
        op = NEON_SIGNED[name][1 if signed else 0]
        shift = f", #{ops[2].lstrip('#')}" if len(ops) > 2 else ""
        return [f"{op} {v(ops[0], esize // 2, False)}, {v(ops[1], esize, True)}{shift}"]
    if name in ("vmovl", "vshll"):
        op = NEON_SIGNED[name][1 if signed else 0]
        shift = f", #{ops[2].lstrip('#')}" if len(ops) > 2 else ""
        return [f"{op} {v(ops[0], esize * 2, True)}, {v(ops[1], esize, False)}{shift}"]
    if name in ("vmull", "vmlal"):
        op = NEON_SIGNED[name][1 if signed else 0]
        return [f"{op} {v(ops[0], esize * 2, True)}, {v(ops[1], esize, False)}, "
                f"{v(ops[2], esize, False)}"]
    if name == "vdup":
        src = ops[1]
        if vreg(src.split("[")[0]) is not None:
            lane = re.search(r"\[(\d+)\]", src)
            return [f"dup {v(ops[0])}, v{vreg(src.split('[')[0])}"
                    f".{ {8: 'b', 16: 'h', 32: 's'}[esize]}[{lane.group(1) if lane else 0}]"]
        return [f"dup {v(ops[0])}, {core(src)}"]
    if name == "vmov":
        if len(ops) == 2 and ops[1].startswith("#"):
            if esize == 64:  # A64 takes a byte mask here; 0 is one
                n = vreg(ops[0])
                return [f"movi v{n}.2d, #0" if is_q(ops[0]) else f"movi d{n}, #0"]
            return [f"movi {v(ops[0])}, #1"]
        if len(ops) == 2 and vreg(ops[0]) is not None and vreg(ops[1]) is not None:
            return [f"mov {v(ops[0], 8)}, {v(ops[1], 8)}"]
        if len(ops) == 3 and ops[0].startswith("d"):  # vmov dX, rA, rB
            return [f"fmov d{vreg(ops[0])}, x{core(ops[1])[1:]}"]
        if len(ops) == 3:  # vmov rA, rB, dX
            return [f"fmov x{core(ops[0])[1:]}, d{vreg(ops[2])}"]
        lane = re.search(r"\[(\d+)\]", " ".join(ops))
        sz = {8: "b", 16: "h", 32: "s"}[esize if esize <= 32 else 32]
        if ops[0][0] == "r":  # vmov.32 rA, dX[n]
            return [f"umov {core(ops[0])}, v{vreg(ops[1].split('[')[0])}.{sz}[{lane.group(1)}]"]
        return [f"mov v{vreg(ops[0].split('[')[0])}.{sz}[{lane.group(1)}], {core(ops[1])}"]
    if name == "vext":
        return [f"ext {v(ops[0], 8)}, {v(ops[1], 8)}, {v(ops[2], 8)}, #1"]
    if name == "vtbl":
        lst, _, _ = vlist(ops[1], 8)
        lst = lst.replace(".8b", ".16b")
        return [f"tbl {v(ops[0], 8)}, {lst}, {v(ops[2], 8)}"]
    if name.startswith("vrev"):
        return [f"rev{name[4:]} {v(ops[0])}, {v(ops[1])}"]
    if name in ("vshl", "vsli", "vsri") and ops[-1].startswith("#"):
        op = {"vshl": "shl", "vsli": "sli", "vsri": "sri"}[name]
        return [f"{op} {v(ops[0])}, {v(ops[1 if len(ops) == 3 else 0])}, {ops[-1]}"]
    if name in NEON_SAME or name in NEON_SIGNED:
        op = NEON_SAME.get(name) or NEON_SIGNED[name][1 if signed else 0]
        b = 8 if op in NEON_BYTEWISE else esize
        if ops[-1].startswith("#"):  # vorr.i16 q8, #imm; vshr.u16 q8, q9, #n
            if op in ("orr", "bic"):
                return [f"{op} {v(ops[0], 16 if esize == 8 else esize)}, #1"]
            return [f"{op} {v(ops[0], b)}, {v(ops[1 if len(ops) == 3 else 0], b)}, {ops[-1]}"]
        regs = [v(o, b) for o in vops]
        if len(regs) == 2 and op not in ("mvn", "abs", "neg", "cnt"):
            regs = [regs[0], regs[0], regs[1]]
        return [f"{op} " + ", ".join(regs)]
    return None


def fallback(ops):
    """An orr of the instruction's registers, for one this does not know."""
    vectors = [f"v{vreg(o)}.16b" for o in ops if vreg(o) is not None]
    if vectors:
        vectors = (vectors * 3)[:3]
        return f"orr {', '.join(vectors)}"
    cores = [core(o) for o in ops if core(o)] or ["w0"]
    cores = (cores * 3)[:3]
    return f"orr {', '.join(cores)}"


def translate(lines):
    """The A64 lines of AArch32 instructions that are not branches, and the
    mnemonics it did not know."""
    out, unknown = [], []
    for line in lines:
        mnemonic, _, rest = line.partition(" ")
        ops = operands(rest)
        if re.fullmatch(r"it[te]*", mnemonic):
            continue
        if mnemonic in ("svc", "nop"):
            out.append("svc #0" if mnemonic == "svc" else "nop")
            continue
        name = mnemonic.split(".")[0]
        if name in ("addw", "subw"):  # Thumb's 12-bit immediate forms
            name = name[:3]
        try:
            a64 = (neon_instruction(mnemonic, ops) if mnemonic.startswith("v")
                   else core_memory(name, ops) or core_instruction(name, ops))
        except (ValueError, IndexError, KeyError, TypeError, AttributeError):
            a64 = None
        if a64 is None or any("None" in text for text in a64):
            unknown.append(mnemonic)
            a64 = [fallback(ops)]
        out.extend(a64)
    return out, unknown
