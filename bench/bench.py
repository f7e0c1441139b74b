#!/usr/bin/env python3
"""Ferry side by side with NSIS 3.08 on the same files, and the native limits.

Prints one Markdown table to stdout and writes the figures as JSON to
build/bench/results.json (build/bench/results-quick.json with --quick). Asserts
nothing: it measures.

Where this machine executes i386 code natively (`/lib/ld-linux.so.2 --version`
succeeds), installs run the shipped i686 stub against NSIS's x86-unicode stubs under
32-bit Wine; elsewhere 32-bit programs run under an emulator whose start-up cost (about
a minute) would drown every other figure, so they run Ferry's x86_64 twin against NSIS's
amd64-unicode stubs under wine64. The table's first row says which. On i686 the
builder picks the smallest of its three stubs (zlib+bzip2, lzma, all three) that decodes
what each build needs, as it does for users; the x86_64 twin decodes every method. Stub
sizes are given for the three i686 stubs against NSIS's x86 stubs; installer sizes are
those of the builds that the install rows run, with the stub-free size beside.

Wine server requests per installed file come from one more install of each installer
under a server started with request tracing (`wineserver -d1`, what WINEDEBUG=+server
shows): the requests made while the installer runs, less those of a bare
`cmd /c exit 0`, divided by the number of files.

Every timed figure is the median of --runs runs with its min and max. Ferry and NSIS
alternate pair by pair (and which of the two goes first alternates too), and each
Ferry/NSIS ratio is the median of the per-pair ratios, so that load from other programs
on the machine hits both sides alike.

Usage: bench/bench.py [--runs N] [--quick] [--corpus NAME ...] [--arch i686|x86_64]
                      [--bins DIR]
--bins takes the builder and stubs from DIR (DIR/ferry, DIR/win32/ferry-stub*.exe,
DIR/win64/ferry-stub.exe), for figures of an older build beside the current one; there
each i686 build names its stub (--stub) by its method.
"""
import argparse
import collections
import json
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import harness  # noqa: E402

WORK = ROOT / "build" / "bench"
FERRY = ROOT / "build" / "native" / "ferry"
STUB32 = ROOT / "build" / "win32" / "ferry-stub.exe"
STUB32_LZMA = ROOT / "build" / "win32" / "ferry-stub-lzma.exe"
STUB32_ALL = ROOT / "build" / "win32" / "ferry-stub-all.exe"
STUB64 = ROOT / "build" / "win64" / "ferry-stub.exe"
NSIS_STUBS = Path("/usr/share/nsis/Stubs")
DLL_SOURCE = Path("/usr/lib/i386-linux-gnu/wine/i386-windows")
MiB = 1 << 20
KiB = 1 << 10
DLL_CORPUS_BYTES = 100 * MiB
INSTALL_TIMEOUT = 600  # seconds
# Silent installs, Ferry against NSIS: (label, results key, Ferry's and NSIS's installers).
INSTALLS = (("zlib", "zlib", "ferry-zlib.exe", "nsis-zlib.exe"),
            ("bzip2", "bzip2", "ferry-bzip2.exe", "nsis-bzip2.exe"),
            ("lzma --solid", "lzma_solid", "ferry-lzma-solid.exe", "nsis-solid-lzma.exe"))


def runs_i386_natively():
    try:
        return subprocess.run(["/lib/ld-linux.so.2", "--version"], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=30).returncode == 0
    except OSError:
        return False


class Arch:
    """The stub, NSIS target and Wine loader that the install rows run."""

    def __init__(self, name):
        self.name = name
        i686 = name == "i686"
        self.i686 = i686
        self.nsis_target = "x86-unicode" if i686 else "amd64-unicode"
        self.wine = harness.WINE32 if i686 else harness.WINE64
        self.label = ("i686 stub vs NSIS x86-unicode, 32-bit Wine (i386 runs natively)" if i686
                      else "x86_64 twin vs NSIS amd64-unicode, wine64")

    def stub_for(self, method, bins):
        """The --stub of a build with `method`: None lets the builder choose (i686 from
        the build tree, beside the builder). An older builder given with --bins finds no
        stubs beside itself: its i686 builds name the stub the method needs."""
        if not self.i686:
            return STUB64
        if not bins:
            return None
        if method == "lzma" and STUB32_LZMA.exists():
            return STUB32_LZMA
        if method == "auto" and STUB32_ALL.exists():
            return STUB32_ALL
        return STUB32


ARCH = None  # set by main()


# ---------------------------------------------------------------- corpora

def make_dll_corpus(dest, budget):
    """Wine's own i386 DLLs and EXEs, about `budget` bytes, spread over the alphabet
    (every k-th file) and kept in four subfolders by first letter."""
    if dest.exists():
        return
    tmp = dest.with_suffix(".tmp")
    shutil.rmtree(tmp, ignore_errors=True)
    files = [f for f in sorted(DLL_SOURCE.iterdir())
             if f.is_file() and f.suffix in (".dll", ".exe")]
    everything = sum(f.stat().st_size for f in files)
    stride = max(1, everything // budget)
    total = 0
    for f in files[::stride]:
        if total >= budget:
            break
        letter = f.name[0].lower()
        group = next(g for g in ("a-e", "f-l", "m-r", "s-z", "other")
                     if g == "other" or g[0] <= letter <= g[2])
        sub = tmp / group
        sub.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(f, sub / f.name)
        total += f.stat().st_size
    tmp.rename(dest)


def make_text_corpus(dest, count):
    """Many small text files (C-like source text), a few KB each."""
    if dest.exists():
        return
    rng = random.Random(7)
    words = ("static int const char return while for if else struct void unsigned "
             "buffer length offset record header payload volume entry folder").split()
    tmp = dest.with_suffix(".tmp")
    shutil.rmtree(tmp, ignore_errors=True)
    for i in range(count):
        sub = tmp / f"dir{i % 20:02d}"
        sub.mkdir(parents=True, exist_ok=True)
        lines = []
        for _ in range(rng.randint(20, 200)):
            lines.append("    " + " ".join(rng.choice(words) for _ in range(rng.randint(3, 12))) + ";")
        (sub / f"file{i:05d}.c").write_text("\n".join(lines) + "\n")
    tmp.rename(dest)


def make_big_corpus(dest, size):
    """Three files of `size` bytes: random (seeded), text-like, zeros."""
    if dest.exists():
        return
    tmp = dest.with_suffix(".tmp")
    shutil.rmtree(tmp, ignore_errors=True)
    tmp.mkdir(parents=True)
    rng = random.Random(1234)
    with open(tmp / "random.bin", "wb") as f:
        left = size
        while left:
            n = min(left, MiB)
            f.write(rng.randbytes(n))
            left -= n
    line = b"The quick brown fox jumps over the lazy dog 0123456789\n"
    with open(tmp / "text.txt", "wb") as f:
        block = b"".join(line.replace(b"0", str(i % 10).encode()) for i in range(1000))
        left = size
        while left:
            n = min(left, len(block))
            f.write(block[:n])
            left -= n
    with open(tmp / "zeros.bin", "wb") as f:
        f.truncate(size)
    tmp.rename(dest)


def corpus_bytes(path):
    return sum(f.stat().st_size for f in path.rglob("*") if f.is_file())


def corpus_files(path):
    return sum(1 for f in path.rglob("*") if f.is_file())


# ---------------------------------------------------------------- measuring

def timed(cmd, **kw):
    t = time.perf_counter()
    proc = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, **kw)
    elapsed = time.perf_counter() - t
    if proc.returncode != 0:
        raise RuntimeError(f"{cmd[0]} failed ({proc.returncode}): {proc.stderr[-500:]!r}")
    return elapsed


def stats(values):
    return {"median": statistics.median(values), "min": min(values), "max": max(values),
            "runs": len(values), "values": values}


def fmt(s, unit="s"):
    return f"{s['median']:.2f} {unit} ({s['min']:.2f}–{s['max']:.2f})"


def fmt_ratio(s):
    return f"{s['median']:.2f}× ({s['min']:.2f}–{s['max']:.2f})"


def pairs(runs, ferry, nsis):
    """Runs Ferry and NSIS `runs` times, alternating (and alternating which goes first).
    Returns the two series and the series of per-pair ratios."""
    fs, ns = [], []
    for i in range(runs):
        if i % 2 == 0:
            fs.append(ferry())
            ns.append(nsis())
        else:
            ns.append(nsis())
            fs.append(ferry())
    return stats(fs), stats(ns), stats([f / n for f, n in zip(fs, ns)])


def nsis_script(corpus, out, compressor, target):
    return f"""Unicode true
Target {target}
SetCompressor /FINAL {compressor}
Name "Bench"
OutFile "{out}"
InstallDir "C:\\bench\\nsis"
RequestExecutionLevel user
SilentInstall silent
Section
  SetOutPath $INSTDIR
  File /r "{corpus}/*"
SectionEnd
"""


def build_nsis(corpus, out, compressor):
    script = out.with_suffix(".nsi")
    script.write_text(nsis_script(corpus, out, compressor, ARCH.nsis_target))
    return timed(["makensis", "-V1", str(script)])


BINS = None  # --bins, set by main()


def build_ferry(corpus, out, method, solid=None):
    """`solid`: True for --solid, False for --no-solid, None for the builder's default."""
    cmd = [str(FERRY), "build", "--dir", str(corpus), "--name", "Bench", "--silent", "-q",
           "--method", method, "-o", str(out)]
    if solid is not None:
        cmd.append("--solid" if solid else "--no-solid")
    stub = ARCH.stub_for(method, BINS)
    if stub:
        cmd += ["--stub", str(stub)]
    # The builder's own choice of stub must not be overridden from the environment.
    env = {k: v for k, v in os.environ.items() if k not in ("FERRY_STUB", "FERRY_UNINSTALLER")}
    return timed(cmd, env=env)


def stub_bytes(installer):
    """The size of the stub in front of a Ferry installer: where its Package begins."""
    out = subprocess.run([str(FERRY), "inspect", str(installer), "--json"], check=True,
                         capture_output=True, text=True).stdout
    return json.loads(out)["marker_offset"]


class Installs:
    """Silent installs under wine64 in one private prefix, target folders removed
    between runs (outside the timing)."""

    def __init__(self):
        self.wine = harness.Wine(WORK / "prefix")
        if not (self.wine.prefix / ".ferry-ready").exists() and (harness.PREFIX / ".ferry-ready").exists():
            shutil.rmtree(self.wine.prefix, ignore_errors=True)
            shutil.copytree(harness.PREFIX, self.wine.prefix, symlinks=True)
        self.wine.ensure()
        # The prefix is a 64-bit Windows: a 32-bit product's #Program Files# is the
        # 32-bit one.
        programs = "Program Files (x86)" if ARCH.i686 else "Program Files"
        self.ferry_dir = self.wine.drive_c / programs / "Bench"
        self.nsis_dir = self.wine.drive_c / "bench" / "nsis"

    def clean(self):
        shutil.rmtree(self.ferry_dir, ignore_errors=True)
        shutil.rmtree(self.nsis_dir, ignore_errors=True)

    def start(self, exe, target, *args):
        shutil.rmtree(target, ignore_errors=True)
        # Output goes to DEVNULL, not a pipe: Wine's services inherit the handles and
        # would keep a pipe open long after the installer ended.
        return subprocess.Popen([ARCH.wine, str(exe), *args], env=self.wine.env(),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def run(self, exe, target, *args):
        """Seconds and peak resident memory (KiB) of one run."""
        t = time.perf_counter()
        proc = self.start(exe, target, *args)
        watchdog = threading.Timer(INSTALL_TIMEOUT, proc.kill)  # a hung run must not stall the bench
        watchdog.start()
        try:
            _, status, usage = os.wait4(proc.pid, 0)
        finally:
            watchdog.cancel()
        elapsed = time.perf_counter() - t
        proc.returncode = os.waitstatus_to_exitcode(status)
        if proc.returncode != 0:
            raise RuntimeError(f"{exe.name} exited with {harness.signed_exit(proc.returncode)}")
        return elapsed, usage.ru_maxrss

    def ferry(self, exe):
        return self.run(exe, self.ferry_dir)[0]

    def nsis(self, exe):
        return self.run(exe, self.nsis_dir, "/S", r"/D=C:\bench\nsis")[0]

    def check(self, corpus):
        """Both installers put every file of the corpus in place."""
        for label, where in (("Ferry", self.ferry_dir), ("NSIS", self.nsis_dir)):
            got = corpus_files(where) if where.exists() else 0
            if label == "Ferry" and (where / "Uninstall.exe").exists():
                got -= 1  # `--dir` builds install Ferry's uninstaller beside the files
            if got != corpus_files(corpus):
                raise RuntimeError(f"{label} installed {got} files of {corpus_files(corpus)}")

    def startup(self):
        return timed([ARCH.wine, "cmd", "/c", "exit", "0"], env=self.wine.env())

    def server_requests(self, exe, target, *args):
        """Wine server requests of one install, less those of a bare `cmd /c exit 0`,
        from a server started with request tracing."""
        env = self.wine.env()
        subprocess.run(["wineserver", "-k"], env=env, check=False)
        subprocess.run(["wineserver", "-w"], env=env, check=False, timeout=300)
        log = WORK / "server-trace.log"
        with open(log, "wb") as trace:
            server = subprocess.Popen(["wineserver", "-f", "-p", "-d1"], env=env,
                                      stdout=subprocess.DEVNULL, stderr=trace)
        try:
            time.sleep(0.5)
            # Starts Wine's services, outside the counts; they inherit the output handles
            # and live as long as the server, so those are DEVNULL.
            subprocess.run([ARCH.wine, "cmd", "/c", "exit", "0"], env=env, check=False,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=300)
            time.sleep(1)
            marks = [log.stat().st_size]
            self.startup()
            marks.append(log.stat().st_size)
            shutil.rmtree(target, ignore_errors=True)
            self.run(exe, target, *args)
            marks.append(log.stat().st_size)
        finally:
            subprocess.run(["wineserver", "-k"], env=env, check=False)
            server.wait(timeout=60)
        data = log.read_bytes()
        log.unlink()
        counts = requests_by_name(data[marks[1]:marks[2]])
        counts.subtract(requests_by_name(data[marks[0]:marks[1]]))
        return counts

    def message_check_microseconds(self, count=20000):
        """One empty PeekMessageA under this Wine, timed inside one process."""
        probe = harness.test_program("message_checks", "win32" if ARCH.name == "i686" else "win64")
        out = subprocess.run([ARCH.wine, str(probe), str(count)], env=self.wine.env(), check=True,
                             capture_output=True, text=True, timeout=300).stdout
        return float(out.split()[2]) / count

    def restart_server(self):
        self.wine.ensure()


REQUEST = re.compile(rb"^[0-9a-f]{4}: ([a-z_0-9]+)\(", re.M)
REPLY = re.compile(rb"^[0-9a-f]{4}: ([a-z_0-9]+)\(.*\) = ", re.M)

# The requests of the per-file steps NSIS does not take: the message checks (after each
# install step and every 4096 bytes read) and the rename of the temporary file.
STEP_REQUESTS = ("get_message", "set_fd_name_info")


def requests_by_name(trace):
    """Requests of a server trace by name (each request also has a reply line)."""
    counts = collections.Counter(m.decode() for m in REQUEST.findall(trace))
    counts.subtract(m.decode() for m in REPLY.findall(trace))
    return counts


# ---------------------------------------------------------------- rows

def step_row(table, name, files, ferry, nsis, check_us):
    """The message checks and renames per file, and their time at one message check's
    measured cost each."""
    def cell(counts):
        return " / ".join(f"{counts[k] / files:.2f}" for k in STEP_REQUESTS)
    extra = sum(max(ferry[k] - nsis[k], 0) for k in STEP_REQUESTS)
    table.add(f"per-file steps, {name} (zlib): {' / '.join(STEP_REQUESTS)} per file", cell(ferry),
              cell(nsis), "",
              f"Ferry's {extra:,} more ≈ {extra * check_us / 1e6:.2f} s at {check_us:.0f} µs a request "
              "(message check row); fixed behaviour: the checks after each step and every 4096 "
              "bytes read, the temporary file then rename")

class Table:
    def __init__(self):
        self.rows = []

    def add(self, *cells):
        self.rows.append(cells + ("",) * (5 - len(cells)))

    def print(self):
        print("| row | Ferry | NSIS 3.08 | Ferry/NSIS | target, notes |")
        print("|---|---|---|---|---|")
        for row in self.rows:
            print("| " + " | ".join(row) + " |")


def stub_rows(table, results):
    s = results["stub"] = {"ferry-stub.exe (i686)": STUB32.stat().st_size,
                           "ferry-stub.exe (x86_64)": STUB64.stat().st_size}
    for stub in (STUB32_LZMA, STUB32_ALL):
        if stub.exists():  # an older build (--bins) may have the one stub only
            s[f"{stub.name} (i686)"] = stub.stat().st_size
    for method in ("zlib", "bzip2", "lzma", "lzma_solid"):
        for target in ("x86-unicode", "amd64-unicode"):
            s[f"NSIS {method}-{target}"] = (NSIS_STUBS / f"{method}-{target}").stat().st_size
    ferry = s["ferry-stub.exe (i686)"]
    nsis_zlib, nsis_bzip2 = s["NSIS zlib-x86-unicode"], s["NSIS bzip2-x86-unicode"]
    nsis_lzma, nsis_solid = s["NSIS lzma-x86-unicode"], s["NSIS lzma_solid-x86-unicode"]
    table.add("stub size (i686, both decoders)", f"{ferry:,} B ({ferry / KiB:.1f} KiB)",
              f"zlib {nsis_zlib:,} B / bzip2 {nsis_bzip2:,} B",
              f"{ferry / nsis_zlib:.2f}× (zlib stub)",
              f"≤ 128 KiB: {'met' if ferry <= 128 * KiB else 'not met'}; "
              f"aim 100 KiB: {'met' if ferry <= 100 * KiB else 'not met'}")
    lzma = s.get("ferry-stub-lzma.exe (i686)")
    if lzma:
        verdict = "met" if lzma <= nsis_lzma else f"not met ({lzma - nsis_lzma:+,} B)"
        table.add("stub size (i686, lzma)", f"{lzma:,} B ({lzma / KiB:.1f} KiB)",
                  f"lzma {nsis_lzma:,} B / solid lzma {nsis_solid:,} B",
                  f"{lzma / nsis_lzma:.2f}× (lzma stub)", f"aim ≤ NSIS's lzma stub: {verdict}")
    every = s.get("ferry-stub-all.exe (i686)")
    if every:
        table.add("stub size (i686, all three decoders)", f"{every:,} B ({every / KiB:.1f} KiB)",
                  f"zlib {nsis_zlib:,} B / bzip2 {nsis_bzip2:,} B / lzma {nsis_lzma:,} B",
                  f"{every / nsis_lzma:.2f}× (lzma stub)",
                  "each NSIS stub holds one decoder; the builder takes this stub when a build "
                  "needs lzma and zlib or bzip2 (auto)")


def nsis_stub_bytes(name):
    return (NSIS_STUBS / f"{name}-{ARCH.nsis_target}").stat().st_size


def stub_name(size):
    """Which of Ferry's stubs is `size` bytes long (each has its own size)."""
    for stub in (STUB32, STUB32_LZMA, STUB32_ALL, STUB64):
        if stub.exists() and stub.stat().st_size == size:
            return f"{stub.parent.name}/{stub.name}"
    return f"a {size:,}-byte stub"


def size_row(table, name, sizes, stubs):
    best = min(sizes["nsis zlib"], sizes["nsis bzip2"])
    best_payload = min(sizes["nsis zlib"] - nsis_stub_bytes("zlib"),
                       sizes["nsis bzip2"] - nsis_stub_bytes("bzip2"))
    table.add(f"installer size, {name}",
              " / ".join(f"{m} {sizes['ferry ' + m] / MiB:.2f}" for m in ("zlib", "bzip2", "auto"))
              + " MiB",
              f"zlib {sizes['nsis zlib'] / MiB:.2f} / bzip2 {sizes['nsis bzip2'] / MiB:.2f}"
              f" (solid lzma {sizes['nsis solid lzma'] / MiB:.2f}) MiB",
              f"{sizes['ferry auto'] / best:.3f}× (auto vs best)",
              f"≤ 1.0×; without stubs "
              f"{(sizes['ferry auto'] - stubs['ferry auto']) / best_payload:.3f}×; "
              f"auto's stub {stub_name(stubs['ferry auto'])}")


def lzma_size_row(table, name, sizes, stubs):
    """Ferry's lzma, per file and solid, beside NSIS's; the ratio is solid against solid."""
    solid, nsis_solid = sizes["ferry lzma solid"], sizes["nsis solid lzma"]
    ratio = solid / nsis_solid
    payloads = ((solid - stubs["ferry lzma solid"])
                / (nsis_solid - nsis_stub_bytes("lzma_solid")))
    table.add(f"installer size, {name} (lzma)",
              f"lzma {sizes['ferry lzma'] / MiB:.2f} / lzma --solid {solid / MiB:.2f} MiB",
              f"lzma {sizes['nsis lzma'] / MiB:.2f} / /SOLID lzma {nsis_solid / MiB:.2f} MiB",
              f"{ratio:.3f}× (solid vs solid)",
              f"aim ≤ 0.95×: {'met' if ratio <= 0.95 else 'not met'}; without stubs "
              f"{payloads:.3f}×; per file {sizes['ferry lzma'] / sizes['nsis lzma']:.3f}×; "
              f"stub {stub_name(stubs['ferry lzma solid'])}")


# The installers each corpus is built into, by their label in the results.
FERRY_BUILDS = {"ferry zlib": "ferry-zlib.exe", "ferry bzip2": "ferry-bzip2.exe",
                "ferry auto": "ferry-auto.exe", "ferry lzma": "ferry-lzma.exe",
                "ferry lzma solid": "ferry-lzma-solid.exe"}
NSIS_BUILDS = {"nsis zlib": "nsis-zlib.exe", "nsis bzip2": "nsis-bzip2.exe",
               "nsis lzma": "nsis-lzma.exe", "nsis solid lzma": "nsis-solid-lzma.exe"}


def build_rows(name, corpus, out, runs, table, r):
    """Build times (zlib against zlib, Ferry's solid lzma against NSIS's /SOLID lzma,
    alternating; the last builds of each pair are kept), the other builds once each, and
    the size rows."""
    fb, nb, rb = pairs(runs, lambda: build_ferry(corpus, out / "ferry-zlib.exe", "zlib"),
                       lambda: build_nsis(corpus, out / "nsis-zlib.exe", "zlib"))
    r["build_seconds"] = {"ferry": fb, "makensis": nb, "ratio": rb}
    lb, lnb, lrb = pairs(runs,
                         lambda: build_ferry(corpus, out / "ferry-lzma-solid.exe", "lzma", True),
                         lambda: build_nsis(corpus, out / "nsis-solid-lzma.exe", "/SOLID lzma"))
    r["build_seconds_lzma_solid"] = {"ferry": lb, "makensis": lnb, "ratio": lrb}
    once = r["build_seconds_once"] = {}
    for method, solid in (("bzip2", None), ("auto", None), ("lzma", False)):
        once[f"ferry {method}"] = build_ferry(corpus, out / f"ferry-{method}.exe", method, solid)
    for method in ("bzip2", "lzma"):
        once[f"nsis {method}"] = build_nsis(corpus, out / f"nsis-{method}.exe", method)
    sizes = {label: (out / exe).stat().st_size for label, exe in {**FERRY_BUILDS, **NSIS_BUILDS}.items()}
    stubs = {label: stub_bytes(out / exe) for label, exe in FERRY_BUILDS.items()}
    r["installer_bytes"] = sizes
    r["ferry_stubs"] = {label: stub_name(size) for label, size in stubs.items()}
    size_row(table, name, sizes, stubs)
    lzma_size_row(table, name, sizes, stubs)
    table.add(f"build time, {name} (zlib)", fmt(fb), fmt(nb), fmt_ratio(rb), "≤ 0.5×")
    table.add(f"build time, {name} (lzma --solid vs /SOLID lzma)", fmt(lb), fmt(lnb),
              fmt_ratio(lrb),
              f"aim ≤ 0.5×: {'met' if lrb['median'] <= 0.5 else 'not met'}")


def install_rows(name, corpus, out, runs, inst, table, r, wine):
    """Silent installs, Ferry against NSIS with the same method, alternating pair by pair."""
    start = wine["wine_startup_seconds"]["median"]
    for label, key, ferry_exe, nsis_exe in INSTALLS:
        fexe, nexe = out / ferry_exe, out / nsis_exe
        inst.ferry(fexe), inst.nsis(nexe)  # first runs warm the page cache, not timed
        inst.check(corpus)
        fi, ni, ri = pairs(runs, lambda: inst.ferry(fexe), lambda: inst.nsis(nexe))
        r[f"install_seconds_{key}"] = {"ferry": fi, "nsis": ni, "ratio": ri}
        net = (fi["median"] - start) / max(ni["median"] - start, 1e-9)
        aim = "≤ 1.0×" if key != "lzma_solid" else \
            f"aim ≤ 1.0×: {'met' if ri['median'] <= 1.0 else 'not met'}"
        table.add(f"silent install, {name} ({label})", fmt(fi), fmt(ni), fmt_ratio(ri),
                  f"{aim}; less Wine's start-up ({start:.2f} s): {net:.2f}×")


def request_rows(name, corpus, out, inst, table, r, wine):
    """Server requests per installed file, zlib, one traced run each."""
    files = corpus_files(corpus)
    fexe, nexe = out / "ferry-zlib.exe", out / "nsis-zlib.exe"
    fc = inst.server_requests(fexe, inst.ferry_dir)
    nc = inst.server_requests(nexe, inst.nsis_dir, "/S", r"/D=C:\bench\nsis")
    inst.restart_server()
    fr, nr = sum(fc.values()), sum(nc.values())
    r["server_requests_zlib"] = {"ferry": fr, "nsis": nr, "files": files,
                                 "ferry_by_name": dict(fc), "nsis_by_name": dict(nc)}
    table.add(f"server requests per file, {name} (zlib)", f"{fr / files:.1f}", f"{nr / files:.1f}",
              f"{fr / max(nr, 1):.2f}×", f"one traced run each; {fr:,} / {nr:,} requests"
              " less a bare start-up")
    step_row(table, name, files, fc, nc, wine["message_check_us"]["median"])


def native_limit_row(name, corpus, out, runs, table, r):
    """tar and a plain copy of the same files, natively."""
    tgz, tbz = out / "c.tar.gz", out / "c.tar.bz2"
    timed(["tar", "-czf", str(tgz), "-C", str(corpus), "."])
    timed(["tar", "-cjf", str(tbz), "-C", str(corpus), "."])
    limits = {}
    for label, cmd in (("tar -xzf", ["tar", "-xzf", str(tgz)]),
                       ("tar -xjf", ["tar", "-xjf", str(tbz)]),
                       ("cp -r", ["cp", "-r", str(corpus), "copy"])):
        values = []
        for _ in range(runs):
            dest = out / "limit"
            shutil.rmtree(dest, ignore_errors=True)
            dest.mkdir()
            values.append(timed(cmd, cwd=dest))
        limits[label] = stats(values)
    shutil.rmtree(out / "limit", ignore_errors=True)
    r["native_limits"] = limits
    table.add(f"native limit, {name}",
              " / ".join(f"{k} {v['median']:.2f} s" for k, v in limits.items()), "", "",
              "no Wine, no installer: the floor for unpacking these bytes")


def peak_memory_rows(out, inst, table, r):
    """Peak resident set of one install of each, zlib and solid lzma."""
    pm = r["peak_memory_kib"] = {}
    for label, key, ferry_exe, nsis_exe in INSTALLS:
        if key == "bzip2":
            continue
        pm[key] = {"ferry": inst.run(out / ferry_exe, inst.ferry_dir)[1],
                   "nsis": inst.run(out / nsis_exe, inst.nsis_dir, "/S", r"/D=C:\bench\nsis")[1]}
        table.add(f"peak memory installing big ({label})", f"{pm[key]['ferry'] / KiB:.1f} MiB",
                  f"{pm[key]['nsis'] / KiB:.1f} MiB", f"{pm[key]['ferry'] / pm[key]['nsis']:.2f}×",
                  "peak resident set of the Wine process")


def bench_corpus(name, corpus, runs, inst, table, r, wine):
    """`wine`: the whole run's Wine figures (bare start-up seconds, message check µs)."""
    out = WORK / "out" / corpus.name
    out.mkdir(parents=True, exist_ok=True)
    build_rows(name, corpus, out, runs, table, r)
    install_rows(name, corpus, out, runs, inst, table, r, wine)
    request_rows(name, corpus, out, inst, table, r, wine)
    native_limit_row(name, corpus, out, runs, table, r)
    if name == "big":
        peak_memory_rows(out, inst, table, r)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--quick", action="store_true", help="small corpora, for trying the script")
    ap.add_argument("--corpus", nargs="+", choices=("dlls", "text", "big"),
                    default=["dlls", "text", "big"])
    ap.add_argument("--arch", choices=("i686", "x86_64"),
                    help="default: i686 where i386 code runs natively, else x86_64")
    ap.add_argument("--bins", type=Path, help="take ferry and the stubs from this folder")
    args = ap.parse_args()
    global ARCH, BINS, FERRY, STUB32, STUB32_LZMA, STUB32_ALL, STUB64
    if args.bins:
        BINS = args.bins
        FERRY = args.bins / "ferry"
        STUB32 = args.bins / "win32" / "ferry-stub.exe"
        STUB32_LZMA = args.bins / "win32" / "ferry-stub-lzma.exe"
        STUB32_ALL = args.bins / "win32" / "ferry-stub-all.exe"
        STUB64 = args.bins / "win64" / "ferry-stub.exe"
    ARCH = Arch(args.arch or ("i686" if runs_i386_natively() else "x86_64"))
    began = time.perf_counter()
    WORK.mkdir(parents=True, exist_ok=True)
    scale = 0.05 if args.quick else 1.0
    suffix = "-quick" if args.quick else ""
    corpora = {name: WORK / (name + suffix) for name in args.corpus}
    # The DLL corpus is 100 MiB rather than 150: at 150 MiB the whole run took 18.8 min
    # on 2 busy cores before a fresh machine's Wine prefix is even made.
    makers = {"dlls": lambda d: make_dll_corpus(d, int(DLL_CORPUS_BYTES * scale)),
              "text": lambda d: make_text_corpus(d, int(3000 * scale)),
              "big": lambda d: make_big_corpus(d, int(64 * MiB * scale))}
    for name, path in corpora.items():
        makers[name](path)

    results = {"runs": args.runs, "quick": args.quick, "cpus": os.cpu_count(),
               "load_average_at_start": os.getloadavg(), "corpora": {}}
    table = Table()
    results["arch"] = ARCH.name
    table.add("installers run", ARCH.label)
    stub_rows(table, results)
    inst = Installs()
    inst.startup()  # warms the Wine server
    # Wine's bare start-up (its own cmd.exe doing nothing): every install time includes it.
    results["wine_startup_seconds"] = stats([inst.startup() for _ in range(args.runs)])
    checks = stats([inst.message_check_microseconds() for _ in range(args.runs)])
    results["message_check_us"] = checks
    for name, corpus in corpora.items():
        r = results["corpora"][name] = {"files": corpus_files(corpus), "bytes": corpus_bytes(corpus)}
        bench_corpus(name, corpus, args.runs, inst, table, r, results)
        print(f"bench: {name} done after {time.perf_counter() - began:.0f} s", file=sys.stderr)
    inst.clean()
    table.add(f"{Path(ARCH.wine).name} bare start-up (cmd /c exit 0)", fmt(results["wine_startup_seconds"]), "", "",
              "included in every install time above")
    table.add("empty message check (PeekMessageA) under Wine", f"{fmt(checks, 'µs')}", "", "",
              "20,000 checks timed inside one process (tests/win/message_checks.cpp); "
              "a server round trip under Wine 8, answered in the process on Windows")
    results["total_seconds"] = time.perf_counter() - began

    name = f"results{suffix}{'-' + args.bins.name if args.bins else ''}.json"
    (WORK / name).write_text(json.dumps(results, indent=2))
    table.print()
    print()
    for cname, r in results["corpora"].items():
        print(f"- {cname}: {r['files']} files, {r['bytes'] / MiB:.1f} MiB")
    print(f"\nmedian (min–max) of {args.runs} runs; ratios are medians of per-pair ratios; "
          f"{os.cpu_count()} CPUs; whole run {results['total_seconds'] / 60:.1f} min; "
          f"JSON: {WORK / name}")


if __name__ == "__main__":
    main()
