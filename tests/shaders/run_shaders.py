#!/usr/bin/env python3
"""Runs the scanline50 shaders and checks every pixel they draw against a
model written from the filter's rules (shader_model.py).

GLSL: in the real RetroArch, its gl driver on Mesa's llvmpipe under Xvfb,
in each GL context the driver makes (CONTEXTS): the host's RetroArch in
desktop GL contexts, and Debian's own arm64 RetroArch, a GLES build, in GLES
ones, under qemu-user (on an amd64 machine) or as the machine's own (on an
arm64 one, which has no desktop GL RetroArch). Each case starts RetroArch
with the pattern core at a
size of its own, a shader preset (a shipped one, or one the case writes
naming the shipped shader), a configuration in a temporary folder, and takes
the GPU screenshot of the viewport after the fifth frame; its log must name
the context asked for. The same RetroArch also runs the CPU filter, whose
picture must equal the shader's. Beside them, glslangValidator compiles each
stage as RetroArch assembles it for each kind of context.

slang: in slang_host, a Vulkan host of the project's own on Mesa's lavapipe
that runs one pass as RetroArch documents it. Its cases are the GLSL cases,
and each picture must equal the GLSL shader's, or where the case's desktop
GL context does not run, the model's.

Every RetroArch run is bounded by `timeout`; each worker owns one Xvfb,
started on a free display and stopped by its PID.
"""

import argparse
import concurrent.futures
import dataclasses
import os
import queue
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

# The model sits beside this file; no bytecode left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
import shader_model as model  # noqa: E402

RUN_TIMEOUT_SECONDS = 30
# --max-frames=5: the screenshot shows the core's frame number 4.
MAX_FRAMES = 5
SHOT_FRAME = 4
PARAMETERS = ("SCANLINE50_BRIGHTNESS", "SCANLINE50_RGB565", "SCANLINE50_LINES",
              "SCANLINE50_TALL_FRAMES", "SCANLINE50_DIMMED_ROWS", "SCANLINE50_HYBRID")

# What RetroArch 1.14 prints (with --verbose) when it draws without the
# preset's shader, though it exits with 0.
FALLBACK_LINES = (
    "Stock GLSL shaders will be used",
    "falling back to stock",
    "Falling back to stock",
    "Couldn't find any video driver",
    "Failed to load shader",
)
# What Mesa says (with --verbose, through RetroArch) of a shader it could
# not compile or link.
ERROR_LINES = re.compile(r"^.*(Shader|Linker) log: .*error.*$", re.MULTILINE | re.IGNORECASE)
PASS_FBO = "[GL]: Creating FBO 0 @"
PIXEL_FORMAT = "[Environ]: SET_PIXEL_FORMAT: {}."


class Failure(Exception):
    pass


@dataclasses.dataclass(frozen=True)
class Context:
    """A GL context of RetroArch's gl driver: which RetroArch draws in it
    ("host", the desktop GL build of an amd64 machine, or Debian's "arm64"
    build, a GLES one), what Mesa (or the
    GPU-drawn core) is told to ask for, and the lines its log then holds."""

    arch: str
    env: tuple
    logged: tuple


# Mesa's llvmpipe offers GL 4.5 compatibility and GLES 3.2; the overrides
# make it a smaller context. A strict GLES 2.0 also needs the extensions
# that let Mesa compile GLSL ES 3.00 in a GLES 2.0 context gone.
# RetroArch's gl driver makes a core context only for a core that draws
# with the GPU and asks for one (gl_pattern_core.c).
CONTEXTS = {
    "gl": Context("host", (), ("[GL]: Version: 4.5 (Compatibility Profile) Mesa",)),
    "gl3.1_core": Context("host", (("SCANLINE50_PATTERN_GL", "core"),), (
        "[GL]: Version: 4.5 (Compatibility Profile) Mesa", "[GL]: Using Core GL context",
        "[GLSL]: Using GLSL version 140.")),
    "gl3.0": Context("host", (("MESA_GL_VERSION_OVERRIDE", "3.0"),
                              ("MESA_GLSL_VERSION_OVERRIDE", "130")), ("[GL]: Version: 3.0 Mesa",)),
    "gl2.1": Context("host", (("MESA_GL_VERSION_OVERRIDE", "2.1"),
                              ("MESA_GLSL_VERSION_OVERRIDE", "120")), ("[GL]: Version: 2.1 Mesa",)),
    "gl2.0": Context("host", (("MESA_GL_VERSION_OVERRIDE", "2.0"),
                              ("MESA_GLSL_VERSION_OVERRIDE", "110")), ("[GL]: Version: 2.0 Mesa",)),
    "gles3.2": Context("arm64", (), ("[GL]: Version: OpenGL ES 3.2 Mesa",)),
    "gles2.0": Context("arm64", (
        ("MESA_GLES_VERSION_OVERRIDE", "2.0"),
        ("MESA_EXTENSION_OVERRIDE",
         "-GL_ARB_ES3_compatibility -GL_ARB_ES3_1_compatibility -GL_ARB_ES3_2_compatibility")),
        ("[GL]: Version: OpenGL ES 2.0 Mesa",)),
}


@dataclasses.dataclass
class Case:
    """One picture: the pattern core at `size` through a preset (or the CPU
    filter) at `scale`, with the parameters the preset sets."""

    name: str
    fmt: str
    size: tuple  # the frame shown
    scale: int
    preset: str = "scanline50"  # shipped preset the case is based on, or "cpu"
    brightness: float = None  # None: the preset's own value (the default)
    rgb565: float = None
    lines: float = None  # SCANLINE50_LINES, or the CPU filter's lines = vertical
    tall_frames: float = None  # SCANLINE50_TALL_FRAMES, or tall_frames = paired
    dimmed_rows: float = None  # SCANLINE50_DIMMED_ROWS (0: half), or scanline50_dimmed_rows
    hybrid: float = None  # SCANLINE50_HYBRID, or scanline50_hybrid = on
    # The core's frame sizes in turn, as a game that switches modes draws
    # them: the first its base geometry (which sizes the viewport), the
    # largest its announced maximum; `size` is the one the screenshot shows.
    # None: every frame at `size`.
    sizes: tuple = None
    smooth: bool = False
    shipped: bool = False  # the shipped preset file itself, as it is
    slang: bool = True  # also drawn by the slang shader in slang_host
    gl: bool = True  # drawn in RetroArch's gl driver; else by slang alone
    # slang alone, the RGB565 frame handed over as 8-bit levels made by
    # repeating each field's top bits, as a frontend converting on the CPU does
    replicated: bool = False
    same_as: str = None  # another case whose picture must be identical
    context: str = "gl"  # a key of CONTEXTS
    # drawn by the core that draws with the GPU (XRGB8888), whose frame the
    # shader reads bottom row first, with nothing to tell it so
    gpu_core: bool = False
    # A shader RetroArch must not draw with: "broken" does not compile
    # anywhere, "version130" is the shader naming GLSL 1.30, which a GL 2.x
    # or GLES 2.0 context cannot compile.
    control: str = None
    picture: bool = False  # the core's colour bars, for a person to look at

    def __post_init__(self):
        if self.sizes and self.sizes[SHOT_FRAME % len(self.sizes)] != self.size:
            raise ValueError(f"{self.name}: the screenshot's frame is not {self.size}")

    def effective(self):
        brightness = 50 if self.brightness is None else self.brightness
        rgb565 = 0 if self.rgb565 is None else self.rgb565
        return brightness, rgb565

    def parameters(self):
        return dict(zip(PARAMETERS, (self.brightness, self.rgb565, self.lines, self.tall_frames,
                                     self.dimmed_rows, self.hybrid)))

    def viewport(self):
        """Integer scaling sizes it from the core's base geometry."""
        width, height = self.sizes[0] if self.sizes else self.size
        return width * self.scale, height * self.scale

    def expected(self, shaders, viewport=True):
        """The pictures the case may draw (or its pass, with `viewport`
        false): one, or on GLES, for an RGB565 core read as 8-bit levels, one
        for each way of widening its pixels (Mesa's llvmpipe repeats the top
        bits there)."""
        words = model.source_words(self.fmt, *self.size, SHOT_FRAME)
        brightness, rgb565 = self.effective()
        lines = self.lines or 0
        tall_frames = self.tall_frames or 0
        dimmed_rows = self.dimmed_rows or 0
        hybrid = self.hybrid or 0
        widenings = [model.widen_replicating if self.replicated else model.widen_rounding]
        gles_rgb565 = self.gl and CONTEXTS[self.context].arch != "host" and self.fmt == "rgb565"
        if self.preset == "cpu":
            # The filter's RGB565 output is widened as an RGB565 core's is.
            if gles_rgb565:
                widenings.append(model.widen_replicating)
            largest = max(h for _, h in self.sizes) if self.sizes else None
            width = self.size[0] * self.scale
            pictures = [model.cpu_filter_picture(self.fmt, words, brightness, self.scale, widen,
                                                 lines=lines, tall_frames=tall_frames,
                                                 largest_height=largest,
                                                 dimmed=dimmed_rows or None,
                                                 hybrid_lines=hybrid != 0)
                        for widen in widenings]
            # RetroArch shows a paired frame's output of fewer rows in the
            # viewport of the core's base geometry.
            return [model.shown(picture, (width, len(picture) // 3 // width), self.viewport())
                    for picture in pictures]
        if gles_rgb565 and rgb565 == 0:
            widenings.append(model.widen_replicating)
        pass_size = pass_output_size(self, read_preset(shaders / f"{self.preset}.glslp"))
        return [model.expected_picture(self.fmt, words, self.scale, brightness, rgb565, widen,
                                       rows_up=self.gpu_core, lines=lines,
                                       tall_frames=tall_frames, pass_size=pass_size,
                                       viewport=self.viewport() if viewport else pass_size,
                                       asked_rows=dimmed_rows, hybrid_lines=hybrid)
                for widen in widenings]


# --- Presets ----------------------------------------------------------------


def read_preset(path):
    """key -> value of a RetroArch preset file (one `key = value` a line)."""
    values = {}
    for line in path.read_text().splitlines():
        match = re.match(r'\s*([A-Za-z0-9_]+)\s*=\s*"?([^"]*)"?\s*$', line)
        if match:
            values[match.group(1)] = match.group(2)
    return values


def case_preset_text(case, shaders):
    """A GLSL preset of the case's own: the shipped preset's pass, naming
    the shipped shader by its full path, with the case's parameters."""
    shipped = read_preset(shaders / f"{case.preset}.glslp")
    shader = (shaders / shipped["shader0"]).resolve()
    lines = ['shaders = "1"', f'shader0 = "{shader}"']
    for key in ("filter_linear0", "scale_type0", "scale0"):
        lines.append(f'{key} = "{shipped[key]}"')
    set_values = {k: v for k, v in case.parameters().items() if v is not None}
    if set_values:
        lines.append('parameters = "{}"'.format(";".join(set_values)))
        lines += [f'{k} = "{float(v):f}"' for k, v in set_values.items()]
    return "\n".join(lines) + "\n"


def pass_output_size(case, preset):
    """The pass's output size as the preset's scale type gives it."""
    width, height = case.size
    if preset["scale_type0"] == "source":
        factor = float(preset["scale0"])
        return round(width * factor), round(height * factor)
    if preset["scale_type0"] == "viewport":
        return case.viewport()
    raise Failure(f"scale type {preset['scale_type0']!r} is not modelled")


# --- RetroArch's gl driver under Xvfb ---------------------------------------


@dataclasses.dataclass
class Build:
    """A RetroArch, its pattern cores, and the command that runs programs of
    its architecture (none for the host's)."""

    retroarch: Path
    cores: dict
    launch: list


class Display:
    """An Xvfb of its own: a 24-bit screen on a display it picks itself."""

    def __init__(self, work):
        read_end, write_end = os.pipe()
        self.log = open(work / "xvfb.log", "wb")
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1200x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=self.log,
            stderr=subprocess.STDOUT)
        os.close(write_end)
        with os.fdopen(read_end) as reader:
            number = reader.readline().strip()
        if not number:
            self.close()
            raise SystemExit("run_shaders.py: Xvfb did not start: see " + str(work / "xvfb.log"))
        self.name = f":{number}"

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()


def retroarch_config(case):
    return "".join(
        f'{key} = "{value}"\n'
        for key, value in (
            ("config_save_on_exit", "false"),
            ("video_driver", "gl"),
            ("video_fullscreen", "false"),
            ("video_scale", case.scale),
            ("video_scale_integer", "true"),
            # The window at its scale, up to the screen's 1200 rows (else 1080).
            ("video_window_auto_height_max", "1200"),
            ("video_smooth", "true" if case.smooth else "false"),
            ("video_gpu_screenshot", "true"),
            ("video_shader_enable", "true"),
            ("audio_driver", "null"),
            ("audio_enable", "false"),
            ("input_driver", "null"),
            ("midi_driver", "null"),
            ("menu_driver", "null"),
            ("gamemode_enable", "false"),
        )
    )


def run_retroarch(case, tools, display, work, extra_args, extra_config=""):
    """One run; returns the screenshot as rgb24 bytes and the log's text."""
    home = work / "home"
    home.mkdir()
    (work / "retroarch.cfg").write_text(retroarch_config(case) + extra_config)
    shot = work / "shot.png"
    env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "XDG_RUNTIME_DIR")}
    env.update(
        DISPLAY=display.name,
        HOME=str(home),
        XDG_CONFIG_HOME=str(home),
        # With no bus, libdbus would abort on RetroArch's cleanup of the
        # GameMode call it makes even when told not to.
        DBUS_SESSION_BUS_ADDRESS=f"unix:path={work}/no-bus",
        DBUS_FATAL_WARNINGS="0",
        SCANLINE50_PATTERN_SIZE="{}x{}".format(*case.size),
    )
    if case.sizes:
        env["SCANLINE50_PATTERN_SIZES"] = ",".join("{}x{}".format(*size) for size in case.sizes)
        env["SCANLINE50_PATTERN_MAX_SIZE"] = "{}x{}".format(
            max(w for w, _ in case.sizes), max(h for _, h in case.sizes))
    context = CONTEXTS[case.context]
    env.update(context.env)
    if case.picture:
        env["SCANLINE50_PATTERN_PICTURE"] = "1"
    build = tools.builds[context.arch]
    command = [
        "timeout", "--kill-after=5", str(RUN_TIMEOUT_SECONDS), *build.launch, str(build.retroarch),
        "--verbose", "-c", "retroarch.cfg", "-L", str(build.cores["gpu" if case.gpu_core else case.fmt]),
        f"--max-frames={MAX_FRAMES}", "--max-frames-ss", f"--max-frames-ss-path={shot}",
        *extra_args,
    ]
    log_path = work / "retroarch.log"
    with open(log_path, "wb") as log:
        try:
            status = subprocess.run(
                command, cwd=work, env=env, stdin=subprocess.DEVNULL, stdout=log,
                stderr=subprocess.STDOUT, timeout=RUN_TIMEOUT_SECONDS + 10).returncode
        except subprocess.TimeoutExpired:
            status = 124
    log_text = log_path.read_text(errors="replace")
    if status == 124:
        raise Failure(f"RetroArch still running after {RUN_TIMEOUT_SECONDS} s")
    if status != 0:
        raise Failure(f"RetroArch exited with status {status}")
    for line in context.logged:
        if line not in log_text:
            raise Failure(f"not the context asked for: no {line!r} in the log")
    # Without its core RetroArch runs a dummy one, and still exits with 0.
    if PIXEL_FORMAT.format(model.FORMATS[case.fmt]["logged"]) not in log_text:
        raise Failure("the pattern core did not run")
    if not shot.exists():
        raise Failure("RetroArch saved no screenshot")
    return decode_png(tools.ffmpeg, shot), log_text


def decode_png(ffmpeg, path):
    decoded = subprocess.run(
        [str(ffmpeg), "-v", "error", "-nostdin", "-i", str(path), "-f", "rawvideo",
         "-pix_fmt", "rgb24", "-"],
        stdin=subprocess.DEVNULL, capture_output=True, timeout=RUN_TIMEOUT_SECONDS)
    if decoded.returncode != 0:
        raise Failure(f"ffmpeg could not decode {path.name}: {decoded.stderr.decode().strip()}")
    return decoded.stdout


def gl_picture(case, tools, display, work):
    if case.preset == "cpu":
        # RetroArch opens every module in the .filt file's folder.
        filters = work / "filters"
        filters.mkdir()
        os.symlink(tools.cpu_filter, filters / tools.cpu_filter.name)
        filt = filters / "case.filt"
        settings = (f'filter = scanline50\nscanline50_brightness = "{case.brightness}"\n'
                    f'scanline50_scale = "{case.scale}"\n'
                    f'scanline50_lines = "{"vertical" if case.lines else "horizontal"}"\n'
                    f'scanline50_tall_frames = "{"paired" if case.tall_frames else "full"}"\n')
        # The line controls only where a case sets them.
        if case.dimmed_rows is not None:
            settings += f'scanline50_dimmed_rows = "{case.dimmed_rows}"\n'
        if case.hybrid is not None:
            settings += f'scanline50_hybrid = "{"on" if case.hybrid else "off"}"\n'
        filt.write_text(settings)
        picture, log_text = run_retroarch(case, tools, display, work, [],
                                          f'video_filter = "{filt}"\n')
        if "[SoftFilter]: Found plug: Scanline50 (scanline50)." not in log_text:
            raise Failure("RetroArch did not load the CPU filter")
        return picture
    if case.shipped:
        preset = tools.shaders / f"{case.preset}.glslp"
    else:
        preset = work / "case.glslp"
        preset.write_text(case_preset_text(case, tools.shaders))
        if case.control:
            copy = work / f"{case.control}.glsl"
            copy.write_text(control_shader(case.control, tools.shaders))
            preset.write_text(re.sub(r'shader0 = ".*"', f'shader0 = "{copy}"', preset.read_text()))
    picture, log_text = run_retroarch(case, tools, display, work, [f"--set-shader={preset}"])
    fallbacks = [line for line in FALLBACK_LINES if line in log_text]
    if case.control:
        if not fallbacks:
            raise Failure("a shader this context cannot compile, and RetroArch's log does not say so")
        # A GLES build makes any level from 1.30 up GLSL ES 3.00.
        level = "300 es" if CONTEXTS[case.context].arch != "host" else "130"
        if case.control == "version130" and f"[GLSL]: Using GLSL version {level}." not in log_text:
            raise Failure(f"RetroArch did not compile the copy as GLSL {level}")
        return None
    if fallbacks:
        raise Failure(f"RetroArch drew without the shader: {fallbacks[0]!r}")
    if ERROR_LINES.search(log_text):
        raise Failure(f"an error compiling the shader: {ERROR_LINES.search(log_text).group(0)!r}")
    if PASS_FBO not in log_text:
        raise Failure(f"no line {PASS_FBO!r}: RetroArch did not set up the shader's pass")
    return picture


def control_shader(control, shaders):
    source = (shaders / "scanline50.glsl").read_text()
    if control == "broken":
        return source.replace("FragColor = ", "FragColor = undeclared_name + ")
    if control == "version130":
        return "#version 130\n" + source
    raise ValueError(control)


# --- The GLSL shader as RetroArch assembles it, in glslangValidator ---------

# What RetroArch 1.14's gl driver hands the GL for each kind of context:
# (name, GLES build, the level a core profile adds, the highest GLSL level
# the context compiles, the shader's own text changed by `variant`). A
# compatibility context gets no level (GLSL 1.10), a GLES build none either
# (GLSL ES 1.00) unless the file names one.
GLSLANG_CHECKS = (
    ("gl2.0", False, None, 110, None),
    ("gl2.1", False, None, 120, None),
    ("gl3.0_compatibility", False, None, 130, None),
    ("gl3.1_core", False, 140, 140, None),
    ("gl3.2_core", False, 150, 150, None),
    ("gl4.5_core", False, 450, 450, None),
    ("gles2.0", True, None, 100, None),
    ("gles2.0_mediump", True, None, 100, "mediump"),
    ("gles3.0", True, None, 300, None),
    # The 1.30-and-up words, in the GLSL ES 3.00 a GLES build makes of them.
    ("gles3.0_version300es", True, None, 300, "version130"),
)


def retroarch_stage_text(source, stage, gles, core_level):
    """One stage's text as RetroArch 1.14 compiles it: `#pragma parameter`
    lines blanked; the text `#version` found anywhere, the number after it
    read and everything up to its end dropped, the number rewritten for
    GLES (below 130: 100, else 300 es); with none, a core profile's own
    level; then the stage's defines."""
    source = re.sub(r"#pragma parameter[^\n]*", lambda m: " " * len(m.group(0)), source)
    version = ""
    found = source.find("#version")
    if found >= 0:
        number = re.match(r"\s*(\d*)", source[found + 8:])
        level = int(number.group(1) or 0)
        source = source[found + 8 + number.end():]
        if gles:
            level = "100" if level < 130 else "300 es"
        version = f"#version {level}\n"
    elif core_level:
        version = f"#version {core_level}\n"
    define = "#define VERTEX\n" if stage == "vert" else "#define FRAGMENT\n"
    return version + define + "#define PARAMETER_UNIFORM\n" + source


def glslang_check(name, gles, core_level, highest, variant, tools, work):
    """The level RetroArch asks for within the context's, and both stages
    compiled and linked; glslangValidator reads text with no `#version` as
    GLSL ES 1.00, or with -d as GLSL 1.10."""
    source = (tools.shaders / "scanline50.glsl").read_text()
    if variant == "mediump":
        # As on a GPU without highp in fragment shaders.
        source = source.replace("defined(GL_FRAGMENT_PRECISION_HIGH)", "defined(NO_HIGHP_HERE)")
        if source == (tools.shaders / "scanline50.glsl").read_text():
            raise Failure("the shader does not test GL_FRAGMENT_PRECISION_HIGH")
    elif variant:
        source = control_shader(variant, tools.shaders)
    files = []
    for stage in ("vert", "frag"):
        files.append(work / f"{name}.{stage}")
        text = retroarch_stage_text(source, stage, gles, core_level)
        named = re.match(r"#version (\d+)", text)
        level = int(named.group(1)) if named else 100 if gles else 110
        if level > highest:
            raise Failure(f"RetroArch would ask for GLSL {level}, beyond the context's {highest}")
        files[-1].write_text(text)
    command = [str(tools.glslang), "-l", *([] if gles else ["-d"]), *map(str, files)]
    result = subprocess.run(command, capture_output=True, text=True, timeout=RUN_TIMEOUT_SECONDS)
    if result.returncode != 0:
        raise Failure("glslangValidator: " + " ".join((result.stdout + result.stderr).split()))


# What Quick Menu -> Shaders -> Shader Parameters offers: (default, minimum,
# maximum, step) of each parameter, the same in every shader file.
MENU = {
    "SCANLINE50_BRIGHTNESS": (50, 0, 100, 12.5),
    "SCANLINE50_RGB565": (0, 0, 1, 1),
    "SCANLINE50_LINES": (0, 0, 1, 1),
    "SCANLINE50_TALL_FRAMES": (0, 0, 1, 1),
    "SCANLINE50_DIMMED_ROWS": (0, 0, 7, 1),
    "SCANLINE50_HYBRID": (0, 0, 1, 1),
}


def parameters_check(tools):
    """Every shader file declares the parameters of MENU, in its order."""
    for shader in sorted(tools.shaders.glob("scanline50.*")):
        if shader.suffix not in (".glsl", ".slang"):
            continue
        declared = {}
        for match in re.finditer(r'^#pragma parameter (\w+) "[^"]*" (.*)$', shader.read_text(),
                                 re.MULTILINE):
            declared[match.group(1)] = tuple(float(v) for v in match.group(2).split())
        if declared != MENU or list(declared) != list(MENU):
            raise Failure(f"{shader.name} declares {declared}, not {MENU}")


# --- The slang shader in slang_host on lavapipe -----------------------------


def compile_slang(tools, shader, work):
    """The stages split at `#pragma stage` as RetroArch splits them (the
    lines before the first shared by both), its own pragmas blanked, each
    compiled to SPIR-V; and each parameter's default."""
    common, stages, current = [], {"vertex": [], "fragment": []}, None
    defaults = {}
    for line in shader.read_text().splitlines():
        stage = re.match(r"\s*#pragma\s+stage\s+(\w+)", line)
        parameter = re.match(r'\s*#pragma\s+parameter\s+(\w+)\s+"[^"]*"\s+(\S+)', line)
        if parameter:
            defaults[parameter.group(1)] = float(parameter.group(2))
        if stage:
            current = stage.group(1)
            line = ""
        elif re.match(r"\s*#pragma\s+(parameter|name|format)\b", line):
            line = ""
        (stages[current] if current else common).append(line)
    spirv = {}
    for stage, short in (("vertex", "vert"), ("fragment", "frag")):
        source = work / f"{shader.stem}.{short}"
        source.write_text("\n".join(common + stages[stage]) + "\n")
        spirv[stage] = work / f"{shader.stem}.{short}.spv"
        result = subprocess.run(
            [str(tools.glslang), "-V", "-S", short, "-o", str(spirv[stage]), str(source)],
            capture_output=True, text=True, timeout=RUN_TIMEOUT_SECONDS)
        if result.returncode != 0:
            raise SystemExit(f"run_shaders.py: {shader} ({stage}) does not compile:\n"
                             + result.stdout + result.stderr)
    spirv["defaults"] = defaults
    return spirv


def source_file(case, work):
    """The core's frame as slang_host uploads it: RGB565 as 5-6-5 words,
    XRGB8888 as 32-bit words, little-endian."""
    words = model.source_words(case.fmt, *case.size, SHOT_FRAME)
    if case.replicated:
        bits = [b for _, b in model.FORMATS[case.fmt]["fields"]]
        words = [[int.from_bytes(bytes(model.widen_replicating(c, b) for c, b in
                                       zip(reversed(model.levels(case.fmt, w)), reversed(bits))),
                                 "little") for w in row] for row in words]
    code = "H" if case.fmt == "rgb565" and not case.replicated else "I"
    path = work / "source.raw"
    path.write_bytes(b"".join(struct.pack(f"<{len(row)}{code}", *row) for row in words))
    return path


def slang_picture(case, tools, work):
    preset_path = tools.shaders / f"{case.preset}.slangp"
    preset = read_preset(preset_path)
    spirv = tools.spirv[(preset_path.parent / preset["shader0"]).resolve()]
    if preset.get("filter_linear0") != "false":
        raise Failure(f"{preset_path.name} does not ask for nearest filtering")
    width, height = pass_output_size(case, preset)
    out = work / "slang.rgba"
    command = [
        str(tools.slang_host), "--vertex", str(spirv["vertex"]),
        "--fragment", str(spirv["fragment"]), "--source", str(source_file(case, work)),
        "--source-format", "xrgb8888" if case.replicated else case.fmt,
        "--source-size", "{}x{}".format(*case.size),
        "--output-size", f"{width}x{height}", "--output", str(out),
    ]
    # As RetroArch does: each parameter at the shader's default unless the
    # preset sets it.
    values = dict(spirv["defaults"])
    if not case.shipped:
        for name, value in case.parameters().items():
            if value is not None:
                values[name] = value
    for name, value in values.items():
        command += ["--parameter", f"{name}={value}"]
    result = subprocess.run(command, capture_output=True, text=True, timeout=RUN_TIMEOUT_SECONDS)
    if result.returncode != 0:
        raise Failure(f"slang_host failed: {result.stderr.strip()}")
    rgba = out.read_bytes()
    if len(rgba) != width * height * 4:
        raise Failure(f"slang_host wrote {len(rgba)} bytes for {width}x{height}")
    if any(a != 255 for a in rgba[3::4]):
        raise Failure("the slang shader wrote an alpha other than 1")
    rgb = bytearray(width * height * 3)
    for c in range(3):
        rgb[c::3] = rgba[c::4]
    return bytes(rgb)


# --- Checking pictures ------------------------------------------------------


def compare(case, got, wants, what, width=None):
    """Passes if `got` is one of the pictures `wants` (`width` pixels wide,
    the viewport's unless given); shows how it differs from the first."""
    if got in wants:
        return
    want = wants[0]
    width = width or case.viewport()[0]
    if len(got) != len(want):
        got_pixels = len(got) // 3
        raise Failure(f"{what}: {got_pixels} pixels, the model has {len(want) // 3}"
                      f" ({width} x {len(want) // 3 // width})")
    if got == want:
        return
    wrong = [i for i in range(0, len(want), 3) if got[i:i + 3] != want[i:i + 3]]
    shown = [f"({i // 3 % width},{i // 3 // width}) is {got[i:i + 3].hex()} not "
             f"{want[i:i + 3].hex()}" for i in wrong[:4]]
    raise Failure(f"{what}: {len(wrong)} of {len(want) // 3} pixels differ: " + "; ".join(shown))


def slang_shown(case, tools, work):
    """The slang pass as the viewport shows it: RetroArch shows a pass of
    another size by nearest sampling, so then the whole pass is checked as
    modelled first."""
    work.mkdir()
    drawn = slang_picture(case, tools, work)
    pass_size = pass_output_size(case, read_preset(tools.shaders / f"{case.preset}.slangp"))
    if pass_size != case.viewport():
        compare(case, drawn, case.expected(tools.shaders, viewport=False), "slang's pass",
                pass_size[0])
        drawn = model.shown(drawn, pass_size, case.viewport())
    return drawn


def run_case(case, tools, displays, log_dir, pictures):
    work = Path(tempfile.mkdtemp(prefix=f"scanline50-shaders-{case.name}-"))
    display = displays.get()
    started = time.monotonic()
    try:
        wants = None if case.control else case.expected(tools.shaders)
        if not case.gl:
            compare(case, slang_shown(case, tools, work / "slang"), wants, "slang")
            return True, f"slang: every pixel as modelled ({time.monotonic() - started:.2f} s)"
        gl_work = work / "gl"
        gl_work.mkdir()
        got = gl_picture(case, tools, display, gl_work)
        notes = ["the fallback reported in the log"]
        if wants is not None:
            compare(case, got, wants, f"RetroArch gl ({case.context})")
            pictures[case.name] = got
            notes = [f"gl ({case.context}): every pixel as modelled"]
        if case.slang and wants is not None and tools.slang_host:
            compare(case, slang_shown(case, tools, work / "slang"), [got], "slang against GLSL")
            notes.append("slang identical")
        return True, ", ".join(notes) + f" ({time.monotonic() - started:.2f} s)"
    except Failure as failure:
        log_dir.mkdir(parents=True, exist_ok=True)
        kept = log_dir / f"{case.name}.log"
        log = work / "gl" / "retroarch.log"
        kept.write_text((log.read_text(errors="replace") if log.exists() else "")
                        + f"\n==== {case.name} failed: {failure}\n")
        return False, f"{failure} (log: {kept})"
    finally:
        displays.put(display)
        shutil.rmtree(work, ignore_errors=True)


# --- The cases --------------------------------------------------------------

# Output sizes stay small (the PNG writer dominates a run) and above 128
# pixels each way (smaller viewports make the gl driver fail); every size is
# odd in at least one direction.
SIZE_AT_2X = (97, 67)
SIZE_AT_SCALE = {1: (131, 129), 2: (75, 69), 3: (53, 45), 4: (41, 37), 5: (29, 27), 6: (25, 23)}


# A game that switches between 224 and 448 lines (SNES high-resolution and
# interlaced modes): base geometry 256 x 224, its largest frame 448 lines;
# the screenshot shows a 224-line frame or a 448-line one.
SHORT_FRAME, TALL_FRAME = (256, 224), (256, 448)
SWITCHING = {224: (SHORT_FRAME, TALL_FRAME), 448: (SHORT_FRAME, TALL_FRAME, TALL_FRAME)}
ANYSCALE = "scanline50-anyscale"
# Debian's arm64 RetroArch (GLES) shows a frame whose pitch is an odd number
# of pixels skewed, row y moved y pixels left (the pattern core's pitch is
# its width + 3): the other contexts' tall frames are 255 pixels wide.
SWITCHING_255 = {height: tuple((255, h) for _, h in sizes) for height, sizes in SWITCHING.items()}


def shader_2x_name(fmt, brightness, rgb565):
    return f"x2_{fmt}_brightness{brightness}_rgb565_{rgb565}"


def looks_cases():
    """Vertical lines and paired tall frames: against the CPU filter
    wherever it draws the same look in the same viewport, and against the
    model where only the shader draws it."""
    table = []
    # Vertical lines: the CPU filter's 2x against the 2x pass, its 3x and
    # 4x against the viewport-sized pass; that pass at 1x (none dimmed) and 5x.
    for fmt, brightness in (("rgb565", 50), ("xrgb8888", 25)):
        for scale, preset in ((2, "scanline50"), (3, ANYSCALE), (4, ANYSCALE)):
            size = SIZE_AT_2X if scale == 2 else SIZE_AT_SCALE[scale]
            shader = f"vertical_{preset}_x{scale}_{fmt}_brightness{brightness}"
            table.append(Case(shader, fmt, size, scale, preset=preset, brightness=brightness,
                              rgb565=int(fmt == "rgb565"), lines=1))
            table.append(Case(f"cpu_filter_{shader}", fmt, size, scale, preset="cpu",
                              brightness=brightness, lines=1, slang=False, same_as=shader))
    for scale in (1, 5):
        table.append(Case(f"vertical_{ANYSCALE}_x{scale}_xrgb8888_brightness0", "xrgb8888",
                          SIZE_AT_SCALE[scale], scale, preset=ANYSCALE, brightness=0, rgb565=0,
                          lines=1))

    # Paired: the CPU filter's paired 2x against both presets at integer
    # scale 2 in the viewport of a 256 x 224 core, on its 224-line frame
    # (drawn as ever) and its 448-line one (one scanline a pair of lines).
    for fmt, brightness in (("rgb565", 25), ("xrgb8888", 75)):
        for height, sizes in SWITCHING.items():
            frame = sizes[SHOT_FRAME % len(sizes)]
            cpu = f"cpu_filter_paired_{height}_{fmt}_brightness{brightness}"
            table.append(Case(cpu, fmt, frame, 2, preset="cpu", brightness=brightness,
                              tall_frames=1, sizes=sizes, slang=False))
            for preset in ("scanline50", ANYSCALE):
                table.append(Case(f"paired_{preset}_{height}_{fmt}_brightness{brightness}", fmt,
                                  frame, 2, preset=preset, brightness=brightness,
                                  rgb565=int(fmt == "rgb565"), tall_frames=1, sizes=sizes,
                                  same_as=cpu))
    # And its paired 4x against the anyscale pass at integer scale 4 (each
    # line two rows), on a narrower core of the same heights.
    narrow = tuple((65, h) for _, h in SWITCHING[448])
    table.append(Case("cpu_filter_paired_x4_448_xrgb8888", "xrgb8888", (65, 448), 4,
                      preset="cpu", brightness=50, tall_frames=1, sizes=narrow, slang=False))
    table.append(Case("paired_anyscale_x4_448_xrgb8888", "xrgb8888", (65, 448), 4,
                      preset=ANYSCALE, brightness=50, rgb565=0, tall_frames=1, sizes=narrow,
                      same_as="cpu_filter_paired_x4_448_xrgb8888"))
    # Paired from 400 lines, by the frame's own height: a 400-line frame is,
    # a 398-line one is not; at 2x the CPU filter agrees (its largest frame
    # is the frame itself), at 1x every even row of the 400 lines is dimmed
    # and none of the 398.
    for height in (400, 398):
        shader = f"paired_threshold_scanline50_{height}_rgb565"
        table.append(Case(shader, "rgb565", (65, height), 2, brightness=50, rgb565=1,
                          tall_frames=1))
        table.append(Case(f"cpu_filter_{shader}", "rgb565", (65, height), 2, preset="cpu",
                          brightness=50, tall_frames=1, slang=False, same_as=shader))
        table.append(Case(f"paired_threshold_{ANYSCALE}_x1_{height}_xrgb8888", "xrgb8888",
                          (131, height), 1, preset=ANYSCALE, brightness=0, rgb565=0,
                          tall_frames=1))

    # Both set: vertical lines alone, which pairing (rows only) leaves as
    # they are; in the anyscale pass also with columns twice as wide as rows
    # are high (sx = 2, sy = 1).
    for preset, fmt in (("scanline50", "xrgb8888"), (ANYSCALE, "rgb565")):
        alone = f"vertical_{preset}_448_{fmt}"
        for tall_frames in (0, 1):
            table.append(Case(alone if tall_frames == 0 else f"vertical_paired_{preset}_448_{fmt}",
                              fmt, TALL_FRAME, 2, preset=preset, brightness=50,
                              rgb565=int(fmt == "rgb565"), lines=1, tall_frames=tall_frames,
                              sizes=SWITCHING[448], same_as=alone if tall_frames else None))

    # Both new parameters 0 draw today's pictures; the shipped presets
    # (both 0) on a 448-line frame draw no lines at all.
    table.append(Case("zero_x2_rgb565", "rgb565", SIZE_AT_2X, 2, brightness=50, rgb565=1,
                      lines=0, tall_frames=0, same_as=shader_2x_name("rgb565", 50, 1)))
    table.append(Case("zero_anyscale_x3_rgb565", "rgb565", SIZE_AT_SCALE[3], 3, preset=ANYSCALE,
                      brightness=75, rgb565=1, lines=0, tall_frames=0,
                      same_as="anyscale_x3_rgb565_brightness75_smooth_false"))
    for preset, fmt in (("scanline50", "rgb565"), (ANYSCALE, "xrgb8888")):
        table.append(Case(f"shipped_{preset}_448_{fmt}", fmt, TALL_FRAME, 2, preset=preset,
                          shipped=True, sizes=SWITCHING[448]))

    # A GPU-drawn core's columns come in their own order: its vertical lines
    # are the left columns.
    table.append(Case("gpu_core_vertical_x2_brightness25", "xrgb8888", SIZE_AT_2X, 2,
                      brightness=25, rgb565=0, lines=1, gpu_core=True, slang=False))
    return table


def line_controls_cases():
    """Brightness in eighths, the dimmed rows of a block and hybrid lines:
    each against the model, and the CPU filter's same setting against it
    wherever the filter draws that look in the same viewport."""
    table = []

    def with_cpu_filter(case):
        table.append(case)
        table.append(dataclasses.replace(case, name=f"cpu_filter_{case.name}", preset="cpu",
                                         rgb565=None, slang=False, same_as=case.name))

    # Each eighth in the 2x pass, both formats; one read at 8 bits.
    for i, brightness in enumerate(model.BRIGHTNESS_EIGHTHS):
        for fmt in model.FORMATS:
            case = Case(shader_2x_name(fmt, brightness, int(fmt == "rgb565")), fmt, SIZE_AT_2X,
                        2, brightness=brightness, rgb565=int(fmt == "rgb565"))
            if (i + (fmt == "rgb565")) % 2:
                with_cpu_filter(case)
            else:
                table.append(case)
    table.append(Case(shader_2x_name("rgb565", 37.5, 0), "rgb565", SIZE_AT_2X, 2,
                      brightness=37.5, rgb565=0))

    # Dimmed rows (or columns) at each scale: (scale, rows asked, format,
    # vertical, the CPU filter beside it). 2x takes only 1, a larger number
    # is one fewer than the scale, and at 1x none is dimmed.
    for scale, rows, fmt, lines, cpu in (
            (2, 1, "rgb565", 0, True), (2, 3, "xrgb8888", 0, False),
            (1, 1, "xrgb8888", 0, False), (3, 2, "xrgb8888", 0, True),
            (4, 1, "rgb565", 0, True), (4, 3, "xrgb8888", 1, True),
            (5, 9, "rgb565", 0, False), (6, 5, "xrgb8888", 1, False)):
        preset = "scanline50" if scale == 2 else ANYSCALE
        size = SIZE_AT_2X if scale == 2 else SIZE_AT_SCALE[scale]
        case = Case(f"dimmed_rows{rows}_{preset}_x{scale}_{fmt}{'_vertical' * lines}", fmt, size,
                    scale, preset=preset, brightness=25 * (scale % 4), rgb565=int(fmt == "rgb565"),
                    lines=lines, dimmed_rows=rows)
        if cpu:
            with_cpu_filter(case)
        else:
            table.append(case)
    # Paired at 4x: a block of four rows showing two lines, its top rows
    # dimmed whichever line they show.
    narrow = tuple((65, h) for _, h in SWITCHING[448])
    for rows in (1, 3):
        with_cpu_filter(Case(f"dimmed_rows{rows}_paired_anyscale_x4_448_xrgb8888", "xrgb8888",
                             (65, 448), 4, preset=ANYSCALE, brightness=50, rgb565=0,
                             tall_frames=1, sizes=narrow, dimmed_rows=rows))

    # Hybrid lines: both formats, both readings of RGB565, several
    # strengths, more rows, a paired frame.
    for fmt, brightness, rgb565, cpu in (
            ("xrgb8888", 50, 0, True), ("rgb565", 50, 1, True), ("rgb565", 0, 0, False),
            ("xrgb8888", 87.5, 0, True), ("rgb565", 12.5, 1, True), ("xrgb8888", 100, 0, False)):
        case = Case(f"hybrid_{shader_2x_name(fmt, brightness, rgb565)}", fmt, SIZE_AT_2X, 2,
                    brightness=brightness, rgb565=rgb565, hybrid=1)
        if cpu:
            with_cpu_filter(case)
        else:
            table.append(case)
    with_cpu_filter(Case("hybrid_dimmed_rows1_anyscale_x4_rgb565_brightness25", "rgb565",
                         SIZE_AT_SCALE[4], 4, preset=ANYSCALE, brightness=25, rgb565=1,
                         dimmed_rows=1, hybrid=1))
    cpu = "cpu_filter_hybrid_paired_448_rgb565"
    table.append(Case(cpu, "rgb565", (65, 448), 2, preset="cpu", brightness=62.5, tall_frames=1,
                      sizes=narrow, hybrid=1, slang=False))
    table.append(Case("hybrid_paired_scanline50_448_rgb565", "rgb565", (65, 448), 2,
                      brightness=62.5, rgb565=1, tall_frames=1, sizes=narrow, hybrid=1,
                      same_as=cpu))
    # Today's settings given as defaults draw today's pictures.
    table.append(Case("defaults_x2_xrgb8888", "xrgb8888", SIZE_AT_2X, 2, brightness=50, rgb565=0,
                      dimmed_rows=0, hybrid=0, same_as=shader_2x_name("xrgb8888", 50, 0)))
    return table


# Tall frames of cores whose base geometry is half as high, where the
# anyscale pass at an odd integer scale puts every other row's centre
# exactly on the edge of two lines (1.5 rows a line at 3x): full and paired.
EDGE_SIZES = {0: ((131, 130), (131, 260), (131, 260)), 1: ((131, 200), (131, 400), (131, 400))}


def edge_cases():
    """The anyscale pass at every integer scale on a frame whose lines all
    differ: a centre on an edge shows the later line in gl and in slang."""
    table = []
    for paired, sizes in EDGE_SIZES.items():
        for scale in range(1, 7):
            fmt = "xrgb8888" if (scale + paired) % 2 else "rgb565"
            table.append(Case(f"edges_anyscale_x{scale}_{sizes[1][1]}{'_paired' * paired}_{fmt}",
                              fmt, sizes[1], scale, preset=ANYSCALE, brightness=25 * (scale % 5),
                              rgb565=0, tall_frames=paired, sizes=sizes))
    return table


def cases():
    table = []
    # The 2x pass, every brightness, both formats, both readings of the pixels.
    for fmt in model.FORMATS:
        for brightness in model.BRIGHTNESS_STEPS:
            for rgb565 in (0, 1):
                table.append(Case(shader_2x_name(fmt, brightness, rgb565), fmt, SIZE_AT_2X, 2,
                                  brightness=brightness, rgb565=rgb565))

    # Any number a preset may hold: brightness to the nearest step (halfway
    # up), clamped to 0-100; any RGB565 value other than 0 read as 1.
    for name, fmt, brightness, rgb565 in (
            ("brightness60", "xrgb8888", 60, 0), ("brightness140", "xrgb8888", 140, 0),
            ("brightness_minus5", "rgb565", -5, 1), ("brightness62.5", "xrgb8888", 62.5, 0),
            ("brightness37.4", "rgb565", 37.4, 1), ("brightness12.5", "xrgb8888", 12.5, 0),
            ("rgb565_2", "rgb565", 50, 2), ("rgb565_minus1", "xrgb8888", 75, -1),
            ("rgb565_0.5", "rgb565", 25, 0.5)):
        table.append(Case(f"value_{name}_{fmt}", fmt, (131, 65), 2,
                          brightness=brightness, rgb565=rgb565))

    # The viewport-sized pass at every scale from 1 to 6, smoothing on and off.
    for scale, size in SIZE_AT_SCALE.items():
        for smooth in (False, True):
            for i, fmt in enumerate(model.FORMATS):
                brightness = model.BRIGHTNESS_STEPS[(scale + i) % 5]
                table.append(Case(
                    f"anyscale_x{scale}_{fmt}_brightness{brightness}_smooth_{str(smooth).lower()}",
                    fmt, size, scale, preset="scanline50-anyscale", brightness=brightness,
                    rgb565=int(fmt == "rgb565"), smooth=smooth, slang=not smooth))

    # The shipped presets as they are: brightness 50, RGB565 off.
    for fmt in model.FORMATS:
        table.append(Case(f"shipped_scanline50_{fmt}", fmt, SIZE_AT_2X, 2, shipped=True))
        for scale in (2, 3):
            table.append(Case(f"shipped_anyscale_x{scale}_{fmt}", fmt, SIZE_AT_SCALE[scale],
                              scale, preset="scanline50-anyscale", shipped=True,
                              smooth=scale == 3))

    # The slang shader recovers RGB565 levels however they were widened.
    for brightness in (75, 25):
        table.append(Case(f"replicated_rgb565_brightness{brightness}", "rgb565", SIZE_AT_2X, 2,
                          brightness=brightness, rgb565=1, replicated=True, gl=False))

    # The CPU filter in the same RetroArch: the same picture as the shader's,
    # with SCANLINE50_RGB565 = 1 for an RGB565 core.
    for fmt in model.FORMATS:
        for brightness in model.BRIGHTNESS_STEPS:
            table.append(Case(f"cpu_filter_{fmt}_brightness{brightness}", fmt, SIZE_AT_2X, 2,
                              preset="cpu", brightness=brightness, slang=False,
                              same_as=shader_2x_name(fmt, brightness, int(fmt == "rgb565"))))
    # And the viewport-sized pass at 3x and 4x: the CPU filter's 3x and 4x.
    for scale in (3, 4):
        for i, fmt in enumerate(model.FORMATS):
            brightness = model.BRIGHTNESS_STEPS[(scale + i) % 5]
            table.append(Case(
                f"cpu_filter_x{scale}_{fmt}_brightness{brightness}", fmt, SIZE_AT_SCALE[scale],
                scale, preset="cpu", brightness=brightness, slang=False,
                same_as=f"anyscale_x{scale}_{fmt}_brightness{brightness}_smooth_false"))

    # A core that draws with the GPU (GL's origin at the bottom left) hands
    # its frame over bottom row first, in the same quad and coordinates as a
    # frame drawn on the CPU, and RetroArch turns the pass's output over
    # instead: each block's dimmed rows are its bottom ones.
    for scale, preset, brightness in ((2, "scanline50", 0), (3, "scanline50-anyscale", 25),
                                      (4, "scanline50-anyscale", 75)):
        table.append(Case(f"gpu_core_x{scale}_brightness{brightness}", "xrgb8888",
                          SIZE_AT_SCALE[scale] if scale > 2 else SIZE_AT_2X, scale, preset=preset,
                          brightness=brightness, rgb565=0, gpu_core=True, slang=False))

    # The harness sees a shader RetroArch could not compile.
    table.append(Case("broken_shader_seen", "xrgb8888", SIZE_AT_2X, 2, brightness=50,
                      slang=False, control="broken"))
    return table + looks_cases() + line_controls_cases() + edge_cases() + [
        case for context in CONTEXTS if context != "gl"
                    for case in context_cases(context)]


def context_cases(context):
    """Each rule once in another context: every dimming rule but 100 % (the
    undimmed rows draw it everywhere), both formats and both readings of
    RGB565, the 2x pass and the viewport-sized one at 1x, 3x and 4x,
    smoothing on, a halfway brightness, a shipped preset as it is, vertical
    lines in both passes, a 448-line frame paired in both, the 400-line rule
    each way, and both parameters set; an eighth, dimmed rows and hybrid
    lines in both readings, and centres on the edges of lines, full and
    paired; and the controls that show the context strict."""
    anyscale = "scanline50-anyscale"
    narrow_edges = {paired: tuple((45, h) for _, h in sizes)
                    for paired, sizes in EDGE_SIZES.items()}
    table = [
        Case("x2_xrgb8888_brightness75", "xrgb8888", SIZE_AT_2X, 2, brightness=75, rgb565=0),
        Case("x2_rgb565_brightness25_rgb565_1", "rgb565", SIZE_AT_2X, 2, brightness=25, rgb565=1),
        Case("value_brightness62.5_rgb565_1", "rgb565", (131, 65), 2, brightness=62.5, rgb565=1),
        Case("anyscale_x1_xrgb8888", "xrgb8888", SIZE_AT_SCALE[1], 1, preset=anyscale,
             brightness=50, rgb565=0),
        Case("anyscale_x3_rgb565_brightness50_smooth_true", "rgb565", SIZE_AT_SCALE[3], 3,
             preset=anyscale, brightness=50, rgb565=1, smooth=True),
        Case("anyscale_x4_xrgb8888_brightness0", "xrgb8888", SIZE_AT_SCALE[4], 4,
             preset=anyscale, brightness=0, rgb565=0),
        Case("shipped_scanline50_rgb565", "rgb565", SIZE_AT_2X, 2, shipped=True),
        Case("vertical_x2_rgb565_brightness50", "rgb565", SIZE_AT_2X, 2, brightness=50,
             rgb565=1, lines=1),
        Case("vertical_anyscale_x3_xrgb8888_brightness25", "xrgb8888", SIZE_AT_SCALE[3], 3,
             preset=anyscale, brightness=25, rgb565=0, lines=1),
        Case("paired_scanline50_448_xrgb8888", "xrgb8888", (255, 448), 2, brightness=75,
             rgb565=0, tall_frames=1, sizes=SWITCHING_255[448]),
        Case("paired_anyscale_448_rgb565", "rgb565", (255, 448), 2, preset=anyscale,
             brightness=25, rgb565=1, tall_frames=1, sizes=SWITCHING_255[448]),
        Case("paired_threshold_anyscale_x1_400", "xrgb8888", (131, 400), 1, preset=anyscale,
             brightness=0, rgb565=0, tall_frames=1),
        Case("paired_threshold_anyscale_x1_398", "xrgb8888", (131, 398), 1, preset=anyscale,
             brightness=0, rgb565=0, tall_frames=1),
        Case("vertical_paired_anyscale_448_xrgb8888", "xrgb8888", (255, 448), 2,
             preset=anyscale, brightness=50, rgb565=0, lines=1, tall_frames=1,
             sizes=SWITCHING_255[448]),
        Case("hybrid_x2_rgb565_brightness37.5_rgb565_1", "rgb565", SIZE_AT_2X, 2,
             brightness=37.5, rgb565=1, hybrid=1),
        Case("hybrid_dimmed_rows1_anyscale_x4_xrgb8888_brightness87.5", "xrgb8888",
             SIZE_AT_SCALE[4], 4, preset=anyscale, brightness=87.5, rgb565=0, dimmed_rows=1,
             hybrid=1),
        Case("edges_anyscale_x5_260_xrgb8888", "xrgb8888", (45, 260), 5, preset=anyscale,
             brightness=0, rgb565=0, sizes=narrow_edges[0]),
        Case("edges_anyscale_x3_400_paired_rgb565", "rgb565", (45, 400), 3, preset=anyscale,
             brightness=75, rgb565=1, tall_frames=1, sizes=narrow_edges[1]),
        Case("broken_shader_seen", "xrgb8888", SIZE_AT_2X, 2, brightness=50, control="broken"),
    ]
    # GLSL 1.30 is beyond a GL 2.x context, and GLES 2.0 has no GLSL ES 3.00.
    if context in ("gl2.1", "gl2.0", "gles2.0"):
        table.append(Case("version130_falls_back", "xrgb8888", SIZE_AT_2X, 2, brightness=50,
                          control="version130"))
    gpu_core = context == "gl3.1_core"
    return [dataclasses.replace(case, name=f"{context}_{case.name}", context=context, slang=False,
                                gpu_core=gpu_core)
            for case in table if not gpu_core or (case.fmt == "xrgb8888" and not case.sizes)]


def without_desktop_gl(table, builds):
    """The cases of a machine whose RetroArch has GLES contexts alone (an
    arm64 one): the CPU filter's in GLES 3.2, and the desktop GL ones that
    slang draws too in slang_host alone, each against the model only, as the
    pictures they are compared with are desktop GL's."""
    kept = []
    for case in table:
        if case.gl and CONTEXTS[case.context].arch not in builds:
            if case.preset == "cpu":
                case = dataclasses.replace(case, name=f"gles3.2_{case.name}", context="gles3.2",
                                           same_as=None)
            elif case.slang and not case.control and not case.gpu_core:
                case = dataclasses.replace(case, gl=False, same_as=None)
            else:
                continue
        kept.append(case)
    return kept


# --- Running them -----------------------------------------------------------


def make_picture(args):
    """The README's picture: the CPU filter and the shader, each in
    RetroArch's gl driver, side by side and shown at twice their size; the
    two must be identical."""
    size = (160, 72)
    shots = {}
    work = Path(tempfile.mkdtemp(prefix="scanline50-shaders-picture-"))
    display = Display(work)
    try:
        for preset in ("cpu", "scanline50"):
            case = Case(f"picture_{preset}", "rgb565", size, 2, preset=preset, brightness=50,
                        rgb565=1, picture=True)
            case_work = work / preset
            case_work.mkdir()
            shots[preset] = gl_picture(case, args, display, case_work)
        if shots["cpu"] != shots["scanline50"]:
            raise Failure("the CPU filter's picture and the shader's differ")
        raw = []
        for preset, shot in shots.items():
            raw.append(work / f"{preset}.rgb")
            raw[-1].write_bytes(shot)
        subprocess.run(
            ["convert", "-size", f"{size[0] * 2}x{size[1] * 2}", "-depth", "8",
             f"rgb:{raw[0]}", "(", f"rgb:{raw[1]}", "-background", "white", "-splice", "8x0",
             ")", "+append", "-filter", "point", "-resize", "200%",
             "-strip", str(args.picture)], check=True, timeout=RUN_TIMEOUT_SECONDS)
    finally:
        display.close()
        shutil.rmtree(work, ignore_errors=True)
    print(args.picture)
    return 0


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--retroarch", type=Path, default=shutil.which("retroarch"))
    parser.add_argument("--ffmpeg", type=Path, default=shutil.which("ffmpeg"))
    parser.add_argument("--glslang", type=Path, default=shutil.which("glslangValidator"))
    parser.add_argument("--slang-host", type=Path,
                        help="without it, the cases draw in RetroArch's gl driver alone")
    parser.add_argument("--core-rgb565", type=Path, required=True)
    parser.add_argument("--core-xrgb8888", type=Path, required=True)
    parser.add_argument("--core-gpu", type=Path,
                        help="gl_pattern_core.c's; without it, no core that draws with the GPU")
    parser.add_argument("--retroarch-gles", action="store_true",
                        help="--retroarch is Debian's arm64 RetroArch, a GLES build (an arm64 "
                             "machine's own): the GLES contexts in it with the --core- cores, "
                             "no desktop GL context")
    parser.add_argument("--arm64-root", type=Path,
                        help="Debian's arm64 RetroArch with Mesa (debian_retroarch.sh), run "
                             "under --emulator; without it or --retroarch-gles, no GLES context")
    parser.add_argument("--emulator", type=Path, default=shutil.which("qemu-aarch64"))
    parser.add_argument("--arm64-core-rgb565", type=Path)
    parser.add_argument("--arm64-core-xrgb8888", type=Path)
    parser.add_argument("--cpu-filter", type=Path, required=True, help="scanline50.so")
    parser.add_argument("--shaders", type=Path, required=True, help="the shaders/ folder")
    parser.add_argument("--log-dir", type=Path, required=True, help="where failed runs' logs go")
    parser.add_argument("--only", help="run only the cases whose name contains this")
    parser.add_argument("--jobs", type=int, default=min(6, os.cpu_count() or 1))
    parser.add_argument("--picture", type=Path, help="make the README's picture here instead")
    args = parser.parse_args()
    for tool in ("retroarch", "ffmpeg", "glslang"):
        if getattr(args, tool) is None:
            sys.exit(f"run_shaders.py: {tool} is not installed")
    own = Build(args.retroarch, {"rgb565": args.core_rgb565.resolve(),
                                 "xrgb8888": args.core_xrgb8888.resolve()}, [])
    if args.retroarch_gles:
        if args.arm64_root or args.core_gpu:
            parser.error("--retroarch-gles runs no other RetroArch and no desktop GL core")
        args.builds = {"arm64": own}
    else:
        args.builds = {"host": own}
    if args.core_gpu:
        args.builds["host"].cores["gpu"] = args.core_gpu.resolve()
    if args.arm64_root:
        if not (args.emulator and args.arm64_core_rgb565 and args.arm64_core_xrgb8888):
            parser.error("--arm64-root needs --emulator and both --arm64-core- options")
        root = args.arm64_root.resolve()
        args.builds["arm64"] = Build(
            root / "usr/bin/retroarch", {"rgb565": args.arm64_core_rgb565.resolve(),
                                         "xrgb8888": args.arm64_core_xrgb8888.resolve()},
            [str(args.emulator), "-L", str(root)])
    args.cpu_filter = args.cpu_filter.resolve()
    args.shaders = args.shaders.resolve()
    return args


def main():
    args = parse_args()
    if args.picture:
        return make_picture(args)
    table = cases()
    if "host" not in args.builds:
        desktop = ", ".join(name for name, context in CONTEXTS.items() if context.arch == "host")
        print(f"desktop GL contexts ({desktop}): not in this machine's RetroArch, a GLES build;"
              " they run on amd64 machines")
        table = without_desktop_gl(table, args.builds)
    if args.only:
        table = [case for case in table if args.only in case.name]
    if not args.slang_host:
        table = [case for case in table if case.gl]
    table = [case for case in table if (not case.gl or CONTEXTS[case.context].arch in args.builds)
             and (args.core_gpu or not case.gpu_core)]
    shutil.rmtree(args.log_dir, ignore_errors=True)  # no stale logs from an earlier run
    started = time.monotonic()

    work = Path(tempfile.mkdtemp(prefix="scanline50-shaders-"))
    displays = queue.Queue()
    opened = []
    try:
        args.spirv = {shader.resolve(): compile_slang(args, shader, work)
                      for shader in sorted(args.shaders.glob("*.slang"))}
        for _ in range(max(1, min(args.jobs, len(table)))):
            display = Display(work)
            opened.append(display)
            displays.put(display)
        pictures = {}
        with concurrent.futures.ThreadPoolExecutor(max_workers=len(opened)) as pool:
            results = list(pool.map(
                lambda case: run_case(case, args, displays, args.log_dir, pictures), table))
    finally:
        for display in opened:
            display.close()
        shutil.rmtree(work, ignore_errors=True)

    passed = failed = 0
    checks = [check for check in GLSLANG_CHECKS if not args.only or args.only in f"glslang_{check[0]}"]
    glslang_work = Path(tempfile.mkdtemp(prefix="scanline50-shaders-glslang-"))
    try:
        for check in checks:
            try:
                glslang_check(*check, args, glslang_work)
                message = "both stages compile and link as RetroArch assembles them"
                ok = True
            except Failure as failure:
                ok, message = False, str(failure)
            print(f"{'ok  ' if ok else 'FAIL'} glslang_{check[0]}: {message}")
            passed += ok
            failed += not ok
    finally:
        shutil.rmtree(glslang_work, ignore_errors=True)
    if not args.only or args.only in "parameters":
        try:
            parameters_check(args)
            ok, message = True, "every shader file offers " + ", ".join(MENU)
        except Failure as failure:
            ok, message = False, str(failure)
        print(f"{'ok  ' if ok else 'FAIL'} parameters: {message}")
        passed += ok
        failed += not ok
    for case, (ok, message) in zip(table, results):
        if ok and case.same_as:
            if case.same_as not in pictures:
                ok, message = False, f"{case.same_as} did not run"
            elif pictures[case.same_as] != pictures[case.name]:
                ok, message = False, f"the picture differs from {case.same_as}'s"
            else:
                message += f", identical to {case.same_as}"
        print(f"{'ok  ' if ok else 'FAIL'} {case.name}: {message}")
        passed += ok
        failed += not ok
    print(f"{passed} passed, {failed} failed in {time.monotonic() - started:.1f} s")
    return 1 if failed or not (table or checks) else 0


if __name__ == "__main__":
    sys.exit(main())
