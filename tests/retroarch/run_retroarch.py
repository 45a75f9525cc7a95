#!/usr/bin/env python3
"""Runs a video filter inside the real RetroArch, headless, and checks every
pixel of every frame it produced against a model written from the filter's
rules.

Each case starts RetroArch with the pattern core (pattern_core.c) and a .filt
file, the null video, audio and input drivers, and a configuration of its own
in a temporary folder. RetroArch records the filtered frames losslessly (FFV1,
bgr0); ffmpeg decodes them; the runner compares them with the model. The
thread count RetroArch offers the filter is pinned by preloading
offered_cpus.so.

RetroArch's own Scanline2x filter runs alongside, through the same capture
path, so a fault of the harness shows there rather than as a fault of ours.

For another architecture, RetroArch is Debian's own build of it unpacked in a
folder of its own (debian_retroarch.sh), run under qemu-user with that folder
as its only root (--emulator, --sysroot). There RetroArch reads the host's
/proc/cpuinfo and so offers a filter no ARM feature; --offer-neon runs it in a
view of the sysroot whose /proc/cpuinfo names NEON, as a NEON CPU's does, so
that RetroArch offers it.
"""

import argparse
import concurrent.futures
import dataclasses
import functools
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

# The core's picture sits beside this file; no bytecode left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
from pattern_picture import FORMATS, pattern_word  # noqa: E402

# The pattern core's picture: keep in step with pattern_core.c.
WIDTH, HEIGHT = 203, 97
FRAMES = 4
RUN_TIMEOUT_SECONDS = 30

BRIGHTNESS_VALUES = ("50", "75", "25", "0", "100", "12.5", "37.5", "62.5", "87.5")
# Each brightness setting in eighths.
EIGHTHS = {"0": 0, "12.5": 1, "25": 2, "37.5": 3, "50": 4, "62.5": 5, "75": 6, "87.5": 7, "100": 8}

# What RetroArch 1.14 prints (with --verbose) that the checks rely on.
FOUND_PLUG = "[SoftFilter]: Found plug: {ident} ({short_ident})."
THREADS_LINE = re.compile(r"Using (\d+) threads for softfilter\.")
LOAD_FAILED = "[Video]: Failed to load filter."
CREATE_REFUSED = "Failed to create softfilter state."
NO_IMPLEMENTATION = "Could not find implementation."
PIXEL_FORMAT = "[Environ]: SET_PIXEL_FORMAT: {}."
CAPABILITIES = re.compile(r"\[INFO\] Capabilities:(.*)")


# --- The picture the core draws -------------------------------------------


@functools.lru_cache(maxsize=None)
def source_planes(fmt, frame, width, height):
    """The core's frame as three planes, red, green and blue, one byte per
    pixel holding the channel at the format's own depth."""
    mask = FORMATS[fmt]["mask"]
    planes = [bytearray(width * height) for _ in range(3)]
    for y in range(height):
        for x in range(width):
            p = pattern_word(x, y, frame) & mask
            for plane, (shift, bits) in zip(planes, FORMATS[fmt]["fields"]):
                plane[y * width + x] = (p >> shift) & ((1 << bits) - 1)
    return tuple(bytes(plane) for plane in planes)


def widen(value, bits):
    """To 8 bits the way RetroArch's recording does: by bit replication."""
    if bits == 8:
        return value
    return ((value << (8 - bits)) | (value >> (2 * bits - 8))) & 0xFF


# --- What each filter makes of a channel value ----------------------------


@functools.lru_cache(maxsize=None)
def dim(brightness, hybrid=False):
    """Our filter's dimmed row, one channel c of `bits` bits at a time: the
    halves, quarters and eighths of c (rounded down) that the brightness's
    binary digits in eighths name; with hybrid lines then r plus the share
    of c - r that c is of 2^bits, rounded down."""
    eighths = EIGHTHS[str(brightness)]

    def rule(c, bits):
        if eighths == 8:
            return c
        r = sum(c >> shift for shift, digit in ((1, 4), (2, 2), (3, 1)) if eighths & digit)
        return r + ((c - r) * c >> bits) if hybrid else r
    return rule


def scanline2x_dark(c, bits):
    """RetroArch's Scanline2x: two rounded-up halvings, about 75 %."""
    half = (c + 1) >> 1
    return (c + half + 1) >> 1


@dataclasses.dataclass(frozen=True)
class Look:
    """Each source pixel a scale x scale block: row k of the block through
    rules[k] (None for a plain copy), or with `vertical` column k. With
    `paired`, a frame of more than half a maximum of 400 lines or more is
    taken as line-doubled: each source line scale / 2 rows."""

    name: str
    scale: int
    rules: tuple
    vertical: bool = False
    paired: bool = False


def scanline50_look(brightness, scale=2, vertical=False, paired=False, dimmed_rows=None,
                    hybrid=False):
    dimmed = scale // 2 if dimmed_rows is None else int(dimmed_rows)
    name = f"scanline50 at {brightness}, {scale}x" + (", vertical" if vertical else "") + (
        ", paired" if paired else "") + (f", {dimmed} dimmed" if dimmed_rows else "") + (
        ", hybrid" if hybrid else "")
    rules = (dim(brightness, hybrid),) * dimmed + (None,) * (scale - dimmed)
    return Look(name, scale, rules, vertical, paired)


SCANLINE2X_LOOK = Look("Scanline2x", 2, (None, scanline2x_dark))
UNFILTERED_LOOK = Look("unfiltered", 1, (None,))


def drawn_size(look, size, max_size):
    """What the filter draws of a frame sent at `size`: the part within the
    maximum (RetroArch's own filters and no filter take the whole frame),
    and the rows each source line becomes."""
    if look.name.startswith("scanline50"):
        width, height = min(size[0], max_size[0]), min(size[1], max_size[1])
    else:
        width, height = size
    paired = look.paired and max_size[1] >= 400 and 2 * height > max_size[1]
    return width, height, look.scale // 2 if paired else look.scale


def output_size(look, size, max_size):
    width, height, rows_per_line = drawn_size(look, size, max_size)
    return width * look.scale, height * rows_per_line


@functools.lru_cache(maxsize=None)
def expected_frame(look, fmt, frame, size, max_size):
    """The frame as rgb24 bytes, as ffmpeg decodes the recording."""
    depths = [bits for _, bits in FORMATS[fmt]["fields"]]
    source = source_planes(fmt, frame, *size)

    @functools.lru_cache(maxsize=None)
    def through(rule):
        # Each plane through the rule and the widening to 8 bits, by a table
        # of every channel value.
        planes = []
        for plane, bits in zip(source, depths):
            values = range(1 << bits)
            table = bytes(widen(c if rule is None else rule(c, bits), bits) for c in values)
            planes.append(plane.translate(table + bytes(256 - len(table))))
        return planes

    width, height, rows_per_line = drawn_size(look, size, max_size)
    n = look.scale
    out_width = width * n
    out = bytearray(out_width * height * rows_per_line * 3)
    for y in range(height * rows_per_line):
        line = y // rows_per_line
        start = y * out_width * 3
        stop = start + out_width * 3
        for k in range(n):  # each pixel n times across
            planes = through(look.rules[k if look.vertical else y % n])
            for c, plane in enumerate(planes):
                pixels = plane[line * size[0] : line * size[0] + width]
                out[start + k * 3 + c : stop : 3 * n] = pixels
    return bytes(out)


# --- One run of RetroArch -------------------------------------------------


@dataclasses.dataclass
class Case:
    name: str
    fmt: str
    filt: str  # the text of a .filt file written beside `module`, or None
    look: Look
    offered_cpus: int = 4
    max_size: tuple = (WIDTH, HEIGHT)  # the largest frame the core announces
    sizes: tuple = ((WIDTH, HEIGHT),)  # the frames' sizes, in turn
    existing_filt: Path = None  # else a .filt file used where it is
    module: Path = None
    expect_plug: str = None  # FOUND_PLUG line that must appear
    allowed_threads: range = range(1, 2)  # what "Using N threads" may say
    refused: str = None  # the line that says why RetroArch runs unfiltered
    why: str = None  # the filter's own line before it, naming the setting


class Failure(Exception):
    pass


def retroarch_config(case, filt_path):
    return "".join(
        f'{key} = "{value}"\n'
        for key, value in (
            ("config_save_on_exit", "false"),
            ("video_driver", "null"),
            ("audio_driver", "null"),
            ("audio_enable", "false"),
            ("input_driver", "null"),
            ("midi_driver", "null"),
            ("gamemode_enable", "false"),
            ("video_filter", filt_path),
            ("video_post_filter_record", "true"),
        )
    )


RECORD_CONFIG = "vcodec = ffv1\npix_fmt = bgr0\nacodec = flac\nformat = matroska\n"


def run_case(case, tools, log_dir):
    work = Path(tempfile.mkdtemp(prefix=f"scanline50-retroarch-{case.name}-"))
    log_path = work / "retroarch.log"
    try:
        findings = check_case(case, tools, work, log_path)
    except Failure as failure:
        log_dir.mkdir(parents=True, exist_ok=True)
        kept = log_dir / f"{case.name}.log"
        text = log_path.read_text(errors="replace") if log_path.exists() else ""
        kept.write_text(text + f"\n==== {case.name} failed: {failure}\n")
        shutil.rmtree(work, ignore_errors=True)
        return False, f"{failure} (RetroArch log: {kept})"
    shutil.rmtree(work, ignore_errors=True)
    return True, findings


def check_case(case, tools, work, log_path):
    if case.existing_filt:
        filt_path = case.existing_filt
    else:
        # RetroArch opens every module in the .filt file's folder.
        filters = work / "filters"
        filters.mkdir()
        os.symlink(case.module, filters / case.module.name)
        filt_path = filters / f"{case.name}.filt"
        filt_path.write_text(case.filt)

    # LD_PRELOAD splits on spaces and colons, which the build folder's path
    # may hold: the preload goes by a link in RetroArch's working folder.
    os.symlink(tools.offered_cpus, work / tools.offered_cpus.name)
    home = work / "home"
    home.mkdir()
    (work / "retroarch.cfg").write_text(retroarch_config(case, filt_path))
    (work / "record.cfg").write_text(RECORD_CONFIG)
    # The recording is made at one size, so every frame of a case must come
    # out at it.
    out_sizes = {output_size(case.look, size, case.max_size) for size in case.sizes}
    if len(out_sizes) != 1:
        raise Failure(f"the frames would come out at several sizes, {sorted(out_sizes)}")
    width, height = out_sizes.pop()
    recording = work / "frames.mkv"

    env = {
        key: value
        for key, value in os.environ.items()
        if key not in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR")
    }
    launch = []
    preload = f"./{tools.offered_cpus.name}"
    if tools.emulator:
        # Preloaded into RetroArch alone, not into the emulator that runs it.
        launch = [str(tools.emulator), "-L", str(tools.sysroot), "-E", f"LD_PRELOAD={preload}"]
    else:
        env["LD_PRELOAD"] = preload
    env.update(
        HOME=str(home),
        XDG_CONFIG_HOME=str(home),
        # RetroArch asks D-Bus for game mode even when told not to; with no
        # bus, libdbus would abort on RetroArch's cleanup of the failed call.
        DBUS_SESSION_BUS_ADDRESS=f"unix:path={work}/no-bus",
        DBUS_FATAL_WARNINGS="0",
        SCANLINE50_OFFERED_CPUS=str(case.offered_cpus),
        SCANLINE50_PATTERN_MAX_SIZE="{}x{}".format(*case.max_size),
        SCANLINE50_PATTERN_SIZES=",".join("{}x{}".format(*size) for size in case.sizes),
    )
    command = [
        "timeout", "--kill-after=5", str(RUN_TIMEOUT_SECONDS), *launch, str(tools.retroarch),
        "--verbose", "-c", "retroarch.cfg",
        "-L", str(tools.cores[case.fmt]),
        f"--max-frames={FRAMES}",
        "-r", str(recording), "--recordconfig=record.cfg", f"--size={width}x{height}",
    ]
    with open(log_path, "wb") as log:
        try:
            status = subprocess.run(
                command, cwd=work, env=env, stdin=subprocess.DEVNULL, stdout=log,
                stderr=subprocess.STDOUT, timeout=RUN_TIMEOUT_SECONDS + 10,
            ).returncode
        except subprocess.TimeoutExpired:
            status = 124
    if status == 124:
        raise Failure(f"RetroArch still running after {RUN_TIMEOUT_SECONDS} s")
    if status != 0:
        raise Failure(f"RetroArch exited with status {status}")

    log_text = log_path.read_text(errors="replace")
    findings = check_log(case, log_text, tools)
    frames = decode(tools.ffmpeg, recording, width, height)
    compare(case, frames, width)
    return f"{findings}; {len(frames)} frames of {width}x{height}, every pixel as modelled"


def check_log(case, log_text, tools):
    # Without its core RetroArch runs a dummy one, and still exits with 0.
    format_line = PIXEL_FORMAT.format(FORMATS[case.fmt]["logged"])
    if format_line not in log_text:
        raise Failure(f"no line {format_line!r}: the pattern core did not run")
    if tools.offer_neon:
        found = CAPABILITIES.search(log_text)
        if not found or "NEON" not in found.group(1).split():
            raise Failure("RetroArch does not report NEON among the CPU's capabilities")
    if case.expect_plug and case.expect_plug not in log_text:
        raise Failure(f"no line {case.expect_plug!r}")
    counts = [int(n) for n in THREADS_LINE.findall(log_text)]
    if case.refused:
        for line in (case.refused, LOAD_FAILED):
            if line not in log_text:
                raise Failure(f"no line {line!r}")
        if case.why and case.why not in log_text.splitlines():
            raise Failure(f"no line {case.why!r}")
        if counts:
            raise Failure(f"the filter was refused yet RetroArch says it uses {counts} threads")
        return f"refused ({case.why or case.refused!r}), ran unfiltered"
    if LOAD_FAILED in log_text:
        raise Failure(f"RetroArch says {LOAD_FAILED!r}")
    if len(counts) != 1:
        raise Failure(f"expected one 'Using N threads for softfilter.' line, found {counts}")
    threads = counts[0]
    if threads not in case.allowed_threads:
        raise Failure(f"RetroArch offered {case.offered_cpus} CPUs and uses {threads} threads")
    return f"offered {case.offered_cpus} CPUs, used {threads} threads"


def decode(ffmpeg, recording, width, height):
    if not recording.exists():
        raise Failure("RetroArch left no recording")
    decoded = subprocess.run(
        [str(ffmpeg), "-v", "error", "-nostdin", "-i", str(recording),
         "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
        stdin=subprocess.DEVNULL, capture_output=True, timeout=RUN_TIMEOUT_SECONDS,
    )
    if decoded.returncode != 0:
        raise Failure(f"ffmpeg could not decode the recording: {decoded.stderr.decode().strip()}")
    frame_size = width * height * 3
    data = decoded.stdout
    if len(data) % frame_size:
        raise Failure(f"recording holds {len(data)} bytes, not whole {width}x{height} frames")
    return [data[i : i + frame_size] for i in range(0, len(data), frame_size)]


def compare(case, frames, width):
    if len(frames) != FRAMES:
        raise Failure(f"recorded {len(frames)} frames, expected {FRAMES}")
    for number, got in enumerate(frames):
        size = case.sizes[number % len(case.sizes)]
        want = expected_frame(case.look, case.fmt, number, size, case.max_size)
        if got == want:
            continue
        _, _, rows_per_line = drawn_size(case.look, size, case.max_size)
        mask = FORMATS[case.fmt]["mask"]
        wrong = [i for i in range(0, len(want), 3) if got[i : i + 3] != want[i : i + 3]]
        shown = []
        for i in wrong[:5]:
            x, y = (i // 3) % width, (i // 3) // width
            source = pattern_word(x // case.look.scale, y // rows_per_line, number) & mask
            shown.append(
                f"({x},{y}) is {got[i:i + 3].hex()} not {want[i:i + 3].hex()}, "
                f"source pixel {source:#x}"
            )
        raise Failure(
            f"frame {number} ({size[0]}x{size[1]} sent): {len(wrong)} of {len(want) // 3} "
            f"pixels differ from {case.look.name}: " + "; ".join(shown)
        )


# --- The cases ------------------------------------------------------------


SCANLINE50_PLUG = FOUND_PLUG.format(ident="Scanline50", short_ident="scanline50")
DEFAULT_BRIGHTNESS = "50"
# Large enough that the filter has work for every thread it is offered.
LARGE_MAX_SIZE = (1024, 1024)


def filt_text(brightness=None, key="scanline50_brightness", **settings):
    """A .filt file: the brightness under either spelling of its key, and
    any other settings (scale, lines, tall_frames) as given, quoted."""
    text = "filter = scanline50\n"
    if brightness is not None:
        text += f'{key} = "{brightness}"\n'
    for name, value in settings.items():
        text += f'scanline50_{name} = "{value}"\n'
    return text


def preset_look(text):
    """The look a shipped preset sets, read from its text."""
    def setting(name, default):
        match = re.search(rf'^\s*(?:filter|scanline50)_{name}\s*=\s*"?([^"\n]*?)"?\s*$', text, re.M)
        return match.group(1) if match else default

    brightness = setting("brightness", DEFAULT_BRIGHTNESS)
    if brightness not in BRIGHTNESS_VALUES:
        raise SystemExit(f"run_retroarch.py: a preset sets brightness {brightness}")
    return scanline50_look(brightness, int(setting("scale", 2)),
                           setting("lines", "horizontal") == "vertical",
                           setting("tall_frames", "full") == "paired",
                           setting("dimmed_rows", None), setting("hybrid", "off") == "on")


# Every combination of scale, lines and tall frames the filter takes.
LOOK_SETTINGS = (
    {}, {"tall_frames": "paired"}, {"lines": "vertical"}, {"scale": 3},
    {"scale": 3, "lines": "vertical"}, {"scale": 4}, {"scale": 4, "tall_frames": "paired"},
    {"scale": 4, "lines": "vertical"},
    # The line controls.
    {"scale": 4, "dimmed_rows": 1}, {"scale": 3, "lines": "vertical", "dimmed_rows": 2},
    {"hybrid": "on"}, {"scale": 4, "tall_frames": "paired", "dimmed_rows": 3, "hybrid": "on"},
)
# A core of interlaced or high-resolution modes: 448 lines announced, 224-
# and 448-line frames sent, which a paired look draws at one size (the
# recording's); frames of odd height are left to the filter's own suite.
TALL_MAX_SIZE = (203, 448)
TALL_SIZES = ((203, 224), (203, 448), (203, 448), (203, 224))
# A core that sends more than it announced.
OVER_SIZES = ((250, 120), (203, 98), (204, 97), (203, 97))


def look_of(brightness, settings):
    return scanline50_look(brightness, int(settings.get("scale", 2)),
                           settings.get("lines") == "vertical",
                           settings.get("tall_frames") == "paired",
                           settings.get("dimmed_rows"), settings.get("hybrid") == "on")


def settings_name(settings):
    return "_".join(f"{key}{value}" for key, value in settings.items()) or "plain"


def threads_for(offered):
    """With frames this large, more than one thread when more are offered."""
    return range(1, 2) if offered == 1 else range(2, offered + 1)


def module_cases(module):
    cases = []
    # The presets shipped beside the module, used where they are built.
    presets = sorted(module.parent.glob("*.filt"))
    if not presets:
        raise SystemExit(f"run_retroarch.py: no .filt presets beside {module}")
    for preset in presets:
        look = preset_look(preset.read_text())
        for fmt in FORMATS:
            # A paired preset is seen on the frames it is for.
            cases.append(
                Case(f"preset_{preset.stem}_{fmt}", fmt, None, look,
                     existing_filt=preset, expect_plug=SCANLINE50_PLUG,
                     allowed_threads=range(1, 5),
                     max_size=TALL_MAX_SIZE if look.paired else (WIDTH, HEIGHT),
                     sizes=TALL_SIZES if look.paired else ((WIDTH, HEIGHT),)))

    # Every brightness, both formats, one thread and four; the setting spelt
    # both ways RetroArch looks it up.
    for i, brightness in enumerate(BRIGHTNESS_VALUES):
        for j, fmt in enumerate(FORMATS):
            key = ("filter_brightness", "scanline50_brightness")[(i + j) % 2]
            for offered in (1, 4):
                cases.append(
                    Case(f"brightness{brightness}_{fmt}_{offered}cpus", fmt,
                         filt_text(brightness, key), scanline50_look(brightness),
                         offered_cpus=offered, max_size=LARGE_MAX_SIZE, module=module,
                         expect_plug=SCANLINE50_PLUG, allowed_threads=threads_for(offered)))

    for fmt in FORMATS:
        # No setting at all.
        cases.append(
            Case(f"default_{fmt}", fmt, filt_text(), scanline50_look(DEFAULT_BRIGHTNESS),
                 module=module, expect_plug=SCANLINE50_PLUG, allowed_threads=range(1, 5)))
        # Seven threads cut 97 lines into bands of unequal height.
        cases.append(
            Case(f"brightness75_{fmt}_7cpus", fmt, filt_text(75), scanline50_look("75"),
                 offered_cpus=7, max_size=LARGE_MAX_SIZE, module=module,
                 expect_plug=SCANLINE50_PLUG, allowed_threads=threads_for(7)))

    # Every look, both formats, at a brightness each; the paired ones on the
    # 224- and 448-line core, where paired frames draw at the same size as
    # the others, and also past the caches, on several threads.
    for i, settings in enumerate(LOOK_SETTINGS):
        for j, fmt in enumerate(FORMATS):
            brightness = BRIGHTNESS_VALUES[(i + j) % len(BRIGHTNESS_VALUES)]
            look = look_of(brightness, settings)
            tall = look.paired
            cases.append(
                Case(f"look_{settings_name(settings)}_{fmt}", fmt,
                     filt_text(brightness, **settings), look, module=module,
                     expect_plug=SCANLINE50_PLUG, allowed_threads=range(1, 5),
                     max_size=TALL_MAX_SIZE if tall else (WIDTH, HEIGHT),
                     sizes=TALL_SIZES if tall else ((WIDTH, HEIGHT),)))
            # A core sending frames past its announced maximum: each drawn
            # as its top-left part, and RetroArch does not crash.
            cases.append(
                Case(f"oversize_{settings_name(settings)}_{fmt}", fmt,
                     filt_text(brightness, **settings), look, module=module,
                     expect_plug=SCANLINE50_PLUG, allowed_threads=range(1, 5),
                     max_size=TALL_MAX_SIZE if tall else (WIDTH, HEIGHT),
                     sizes=((250, 500), (203, 449), (204, 448)) if tall else OVER_SIZES))
    # At 4x a smaller maximum is enough for several bands: 512 x 512 makes
    # RetroArch's buffer 2048 x 2048 (1024 x 1024 at 4x, 4096 x 4096, is
    # more than 32-bit RetroArch records under qemu).
    for settings in ({"scale": 4, "tall_frames": "paired"}, {"scale": 4}):
        cases.append(
            Case(f"large_{settings_name(settings)}_7cpus", "xrgb8888",
                 filt_text(75, **settings), look_of("75", settings), offered_cpus=7,
                 max_size=(512, 512), module=module, expect_plug=SCANLINE50_PLUG,
                 allowed_threads=threads_for(7)))
    # Blanks around the words are allowed.
    cases.append(
        Case("blanks_rgb565", "rgb565", filt_text(" 75 ", scale="\t3", lines="vertical "),
             scanline50_look("75", 3, vertical=True), module=module,
             expect_plug=SCANLINE50_PLUG, allowed_threads=range(1, 5)))

    # RetroArch passes on only the first blank-separated word of an unquoted
    # value: the rest of the line is dropped without a word.
    unquoted = "filter = scanline50\nscanline50_brightness = 75 9\nscanline50_lines = vertical junk\n"
    cases.append(
        Case("unquoted_rgb565", "rgb565", unquoted, scanline50_look("75", vertical=True),
             module=module, expect_plug=SCANLINE50_PLUG, allowed_threads=range(1, 5)))

    # Texts and combinations the filter refuses at create: RetroArch then
    # runs unfiltered, after the filter's own line that says why. Some
    # unquoted, as a user may write them.
    brightness = "0, 12.5, 25, 37.5, 50, 62.5, 75, 87.5 or 100"
    refused = [
        ("60", "rgb565", filt_text(60), f"scanline50_brightness = 60: takes {brightness}"),
        ("60", "xrgb8888", filt_text(60), f"scanline50_brightness = 60: takes {brightness}"),
        ("101", "rgb565", filt_text(101), f"scanline50_brightness = 101: takes {brightness}"),
        ("minus25", "xrgb8888", filt_text(-25), f"scanline50_brightness = -25: takes {brightness}"),
        ("fraction", "rgb565", "filter = scanline50\nscanline50_brightness = 0.75\n",
         f"scanline50_brightness = 0.75: takes {brightness}"),
        ("half", "xrgb8888", "filter = scanline50\nscanline50_brightness = 0.5\n",
         f"scanline50_brightness = 0.5: takes {brightness}"),
        ("word", "rgb565", filt_text("half"), f"scanline50_brightness = half: takes {brightness}"),
        ("letters", "xrgb8888", filt_text("abc"), f"scanline50_brightness = abc: takes {brightness}"),
        ("empty", "rgb565", filt_text(""), f'scanline50_brightness = "": takes {brightness}'),
        ("decimal", "xrgb8888", filt_text("75.9"),
         f"scanline50_brightness = 75.9: takes {brightness}"),
        ("hex", "rgb565", filt_text("0x32"), f"scanline50_brightness = 0x32: takes {brightness}"),
        ("octal", "xrgb8888", filt_text("062"), f"scanline50_brightness = 062: takes {brightness}"),
        ("percent", "rgb565", "filter = scanline50\nfilter_brightness = 75%\n",
         f"scanline50_brightness = 75%: takes {brightness}"),
        ("quoted_words", "xrgb8888", filt_text("75 9"),
         f'scanline50_brightness = "75 9": takes {brightness}'),
        ("scale1", "rgb565", filt_text(scale=1), "scanline50_scale = 1: takes 2, 3 or 4"),
        ("scale5", "xrgb8888", filt_text(scale=5), "scanline50_scale = 5: takes 2, 3 or 4"),
        ("scale3x", "rgb565", filt_text(scale="3x"), "scanline50_scale = 3x: takes 2, 3 or 4"),
        ("diagonal", "xrgb8888", filt_text(lines="diagonal"),
         "scanline50_lines = diagonal: takes horizontal or vertical"),
        ("capital", "rgb565", filt_text(lines="Vertical"),
         "scanline50_lines = Vertical: takes horizontal or vertical"),
        ("tallyes", "rgb565", filt_text(tall_frames="yes"),
         "scanline50_tall_frames = yes: takes full or paired"),
        ("comma", "xrgb8888", filt_text("62,5"), f"scanline50_brightness = 62,5: takes {brightness}"),
        ("twelve", "rgb565", filt_text("12"), f"scanline50_brightness = 12: takes {brightness}"),
        ("hybridyes", "xrgb8888", filt_text(hybrid="yes"),
         "scanline50_hybrid = yes: takes off or on"),
        ("dimmed2_at2", "rgb565", filt_text(dimmed_rows=2),
         "scanline50_dimmed_rows = 2: takes 1 at scale 2"),
        ("dimmed4_at4", "xrgb8888", filt_text(scale=4, dimmed_rows=4),
         "scanline50_dimmed_rows = 4: takes 1, 2 or 3 at scale 4"),
        ("scale3_paired", "xrgb8888", filt_text(scale=3, tall_frames="paired"),
         "scanline50_tall_frames = paired with scanline50_scale = 3: a block of 3 rows does not "
         "split into pairs; paired takes scale 2 or 4"),
        ("vertical_paired", "rgb565", filt_text(lines="vertical", tall_frames="paired"),
         "scanline50_tall_frames = paired with scanline50_lines = vertical: vertical lines dim "
         "columns, not rows in pairs; paired takes horizontal lines"),
    ]
    for name, fmt, text, why in refused:
        cases.append(
            Case(f"refused_{name}_{fmt}", fmt, text, UNFILTERED_LOOK,
                 module=module, expect_plug=SCANLINE50_PLUG, refused=CREATE_REFUSED,
                 why=f"scanline50: {why}"))
    return cases


def harness_cases(system_filters):
    """RetroArch's own Scanline2x through the same capture path, and a filter
    name no module has, which RetroArch refuses and then runs unfiltered."""
    scanline2x_plug = FOUND_PLUG.format(ident="Scanline2x", short_ident="scanline2x")
    cases = [
        Case(f"scanline2x_{fmt}", fmt, None, SCANLINE2X_LOOK,
             existing_filt=system_filters / "Scanline2x.filt", expect_plug=scanline2x_plug)
        for fmt in FORMATS
    ]
    cases.append(
        Case("unknown_filter_name", "rgb565", "filter = no_such_filter\n", UNFILTERED_LOOK,
             module=system_filters / "scanline2x.so", expect_plug=scanline2x_plug,
             refused=NO_IMPLEMENTATION))
    return cases


def neon_view(sysroot, view):
    """A root for the emulator that is `sysroot` (each top folder a link to
    it) but for its /proc/cpuinfo, which names NEON among the CPU's
    features, where RetroArch looks for it on 32-bit ARM Linux."""
    for entry in sysroot.iterdir():
        (view / entry.name).symlink_to(entry)
    (view / "proc").mkdir()
    (view / "proc/cpuinfo").write_text("processor\t: 0\nFeatures\t: vfp vfpv3 neon\n\n")
    return view


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--retroarch", type=Path, help="default: the installed one, or the sysroot's")
    parser.add_argument("--emulator", type=Path, help="qemu-user for RetroArch's architecture")
    parser.add_argument("--sysroot", type=Path, help="the root RetroArch runs in under --emulator")
    parser.add_argument("--offer-neon", action="store_true",
                        help="under --emulator, a CPU that RetroArch sees as having NEON")
    parser.add_argument("--multiarch", default="x86_64-linux-gnu",
                        help="RetroArch's library folder, /usr/lib/MULTIARCH, for its own filters")
    parser.add_argument("--ffmpeg", type=Path, default=shutil.which("ffmpeg"))
    parser.add_argument("--core-rgb565", type=Path, required=True)
    parser.add_argument("--core-xrgb8888", type=Path, required=True)
    parser.add_argument("--offered-cpus", type=Path, required=True, help="offered_cpus.so")
    parser.add_argument("--module", type=Path, help="the filter module, its presets beside it")
    parser.add_argument("--log-dir", type=Path, required=True, help="where failed runs' logs go")
    parser.add_argument("--only", help="run only the cases whose name contains this")
    args = parser.parse_args()
    args.cores = {"rgb565": args.core_rgb565.resolve(), "xrgb8888": args.core_xrgb8888.resolve()}
    args.offered_cpus = args.offered_cpus.resolve()
    if (args.emulator is None) != (args.sysroot is None):
        parser.error("--emulator and --sysroot go together")
    if args.offer_neon and not args.emulator:
        parser.error("--offer-neon needs --emulator")
    if args.sysroot:
        args.sysroot = args.sysroot.resolve()
    root = args.sysroot or Path("/")
    if args.retroarch is None:
        args.retroarch = root / "usr/bin/retroarch" if args.sysroot else shutil.which("retroarch")
    # A path inside the sysroot as the host sees it: symbolic links to it must
    # resolve there, as the emulator reroutes only the paths a program opens.
    args.system_filters = root / "usr/lib" / args.multiarch / "retroarch/filters/video"
    return args


def main():
    args = parse_args()
    for tool in ("retroarch", "ffmpeg"):
        if getattr(args, tool) is None or not Path(getattr(args, tool)).exists():
            sys.exit(f"run_retroarch.py: {tool} is not installed")
    cases = harness_cases(args.system_filters)
    if args.module:
        cases += module_cases(args.module.resolve())
    if args.only:
        cases = [case for case in cases if args.only in case.name]
    shutil.rmtree(args.log_dir, ignore_errors=True)  # no stale logs from an earlier run

    with tempfile.TemporaryDirectory(prefix="scanline50-retroarch-root-") as view:
        if args.offer_neon:
            args.sysroot = neon_view(args.sysroot, Path(view))
        with concurrent.futures.ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 1)) as pool:
            results = list(pool.map(lambda case: run_case(case, args, args.log_dir), cases))

    passed = failed = 0
    for case, (ok, message) in zip(cases, results):
        print(f"{'ok  ' if ok else 'FAIL'} {case.name}: {message}")
        passed += ok
        failed += not ok
    print(f"{passed} passed, {failed} failed")
    return 1 if failed or not cases else 0


if __name__ == "__main__":
    sys.exit(main())
