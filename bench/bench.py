#!/usr/bin/env python3
"""Ferry side by side with NSIS 3.08 on the same files, and the native limits.

Prints one Markdown table to stdout and writes the figures as JSON to
build/bench/results.json. Asserts nothing: it measures.

Install times are taken under wine64 with Ferry's 64-bit twin of the stub and NSIS's
amd64-unicode stub: on machines that run 64-bit code only, 32-bit programs run under
an emulator whose start-up cost (about a minute) would drown every other figure. Stub
sizes are given for the shipped i686 stub against NSIS's x86 stubs.

Usage: bench/bench.py [--runs N] [--quick]
"""
import argparse
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import harness  # noqa: E402

WORK = ROOT / "build" / "bench"
FERRY = ROOT / "build" / "native" / "ferry"
STUB32 = ROOT / "build" / "win32" / "ferry-stub.exe"
STUB64 = ROOT / "build" / "win64" / "ferry-stub.exe"
NSIS_STUBS = Path("/usr/share/nsis/Stubs")
DLL_SOURCES = [Path("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows"),
               Path("/usr/lib/i386-linux-gnu/wine/i386-windows")]
MiB = 1 << 20


# ---------------------------------------------------------------- corpora

def make_dll_corpus(dest, budget):
    """Wine's own DLLs and EXEs, about `budget` bytes, in a few subfolders."""
    if dest.exists():
        return
    tmp = dest.with_suffix(".tmp")
    shutil.rmtree(tmp, ignore_errors=True)
    total = 0
    for source in DLL_SOURCES:
        for f in sorted(source.iterdir()):
            if total >= budget or not f.is_file() or f.suffix not in (".dll", ".exe"):
                continue
            sub = tmp / source.name / f.name[0].lower()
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
            "runs": len(values)}


def fmt(s, unit="s"):
    return f"{s['median']:.2f} {unit} ({s['min']:.2f}–{s['max']:.2f})"


def ratio(a, b):
    return a["median"] / b["median"] if b["median"] else float("nan")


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


def build_nsis(corpus, out, compressor, target="amd64-unicode"):
    script = out.with_suffix(".nsi")
    script.write_text(nsis_script(corpus, out, compressor, target))
    return timed(["makensis", "-V1", str(script)])


def build_ferry(corpus, out, method, stub):
    return timed([str(FERRY), "build", "--dir", str(corpus), "--name", "Bench", "--silent",
                  "--method", method, "--stub", str(stub), "-o", str(out)])


class Installs:
    """Silent installs under wine64, target folders removed between runs."""

    def __init__(self):
        self.wine = harness.Wine(WORK / "prefix")
        if not (self.wine.prefix / ".ferry-ready").exists() and harness.PREFIX.exists():
            shutil.rmtree(self.wine.prefix, ignore_errors=True)
            shutil.copytree(harness.PREFIX, self.wine.prefix, symlinks=True)
        self.wine.ensure()
        self.ferry_dir = self.wine.drive_c / "Program Files" / "Bench"
        self.nsis_dir = self.wine.drive_c / "bench" / "nsis"

    def clean(self):
        shutil.rmtree(self.ferry_dir, ignore_errors=True)
        shutil.rmtree(self.nsis_dir, ignore_errors=True)

    def run(self, exe, *args):
        self.clean()
        # Output goes to DEVNULL, not a pipe: Wine's services inherit the handles and
        # would keep a pipe open long after the installer ended.
        t = time.perf_counter()
        proc = subprocess.run([harness.WINE64, str(exe), *args], env=self.wine.env(),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=1800)
        elapsed = time.perf_counter() - t
        if proc.returncode != 0:
            raise RuntimeError(f"{exe.name} exited with {harness.signed_exit(proc.returncode)}")
        return elapsed

    def ferry(self, exe):
        return self.run(exe)

    def nsis(self, exe):
        return self.run(exe, "/S", r"/D=C:\bench\nsis")

    def peak_memory_kib(self, exe, *args):
        self.clean()
        report = WORK / "time.txt"
        subprocess.run(["/usr/bin/time", "-o", str(report), "-f", "%M", harness.WINE64, str(exe),
                        *args], env=self.wine.env(), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        return int(report.read_text().split()[-1])


# ---------------------------------------------------------------- rows

def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--quick", action="store_true", help="small corpora, for trying the script")
    args = ap.parse_args()
    WORK.mkdir(parents=True, exist_ok=True)
    scale = 0.05 if args.quick else 1.0
    corpora = {
        "dlls": WORK / ("dlls-quick" if args.quick else "dlls"),
        "text": WORK / ("text-quick" if args.quick else "text"),
        "big": WORK / ("big-quick" if args.quick else "big"),
    }
    make_dll_corpus(corpora["dlls"], int(150 * MiB * scale))
    make_text_corpus(corpora["text"], int(3000 * scale) or 50)
    make_big_corpus(corpora["big"], int(64 * MiB * scale))

    results = {"runs": args.runs, "corpora": {}, "stub": {}}
    rows = []
    # Stub sizes: the shipped i686 stub against NSIS's x86 stubs.
    results["stub"] = {"ferry-stub.exe (i686)": STUB32.stat().st_size,
                       "NSIS zlib-x86-unicode": (NSIS_STUBS / "zlib-x86-unicode").stat().st_size,
                       "NSIS bzip2-x86-unicode": (NSIS_STUBS / "bzip2-x86-unicode").stat().st_size}
    s = results["stub"]
    rows.append(("stub size", f"{s['ferry-stub.exe (i686)']:,} B",
                 f"zlib {s['NSIS zlib-x86-unicode']:,} B / bzip2 {s['NSIS bzip2-x86-unicode']:,} B",
                 f"{s['ferry-stub.exe (i686)'] / s['NSIS zlib-x86-unicode']:.2f}×"))

    inst = Installs()
    for name, corpus in corpora.items():
        r = results["corpora"][name] = {"files": corpus_files(corpus), "bytes": corpus_bytes(corpus)}
        out = WORK / "out" / name
        out.mkdir(parents=True, exist_ok=True)
        # Sizes (deterministic: one build each).
        sizes = {}
        for method in ("zlib", "bzip2", "auto"):
            exe = out / f"ferry-{method}.exe"
            build_ferry(corpus, exe, method, STUB64)
            sizes[f"ferry {method}"] = exe.stat().st_size
        for comp in ("zlib", "bzip2", "/SOLID lzma"):
            exe = out / f"nsis-{comp.replace('/SOLID ', 'solid-')}.exe"
            build_nsis(corpus, exe, comp)
            sizes[f"nsis {comp.replace('/SOLID ', 'solid ')}"] = exe.stat().st_size
        r["installer_bytes"] = sizes
        best_nsis = min(sizes["nsis zlib"], sizes["nsis bzip2"])
        rows.append((f"installer size, {name}",
                     " / ".join(f"{m} {sizes['ferry ' + m] / MiB:.1f} MiB" for m in ("zlib", "bzip2", "auto")),
                     f"zlib {sizes['nsis zlib'] / MiB:.1f} / bzip2 {sizes['nsis bzip2'] / MiB:.1f}"
                     f" (solid lzma {sizes['nsis solid lzma'] / MiB:.1f}) MiB",
                     f"{sizes['ferry auto'] / best_nsis:.2f}×"))
        # Build times, zlib against zlib, alternating.
        fb, nb = [], []
        for i in range(args.runs):
            fb.append(build_ferry(corpus, out / "ferry-t.exe", "zlib", STUB64))
            nb.append(build_nsis(corpus, out / "nsis-t.exe", "zlib"))
        r["build_seconds"] = {"ferry": stats(fb), "makensis": stats(nb)}
        rows.append((f"build time, {name} (zlib)", fmt(stats(fb)), fmt(stats(nb)),
                     f"{ratio(stats(fb), stats(nb)):.2f}×"))
        # Silent installs under wine64, same method, alternating pair by pair.
        for method in ("zlib", "bzip2"):
            fi, ni = [], []
            for i in range(args.runs):
                fi.append(inst.ferry(out / f"ferry-{method}.exe"))
                ni.append(inst.nsis(out / f"nsis-{method}.exe"))
            r[f"install_seconds_{method}"] = {"ferry": stats(fi), "nsis": stats(ni)}
            rows.append((f"silent install, {name} ({method})", fmt(stats(fi)), fmt(stats(ni)),
                         f"{ratio(stats(fi), stats(ni)):.2f}×"))
        # Native limits: tar and a plain copy of the same files.
        tgz, tbz = out / "c.tar.gz", out / "c.tar.bz2"
        timed(["tar", "-czf", str(tgz), "-C", str(corpus), "."])
        timed(["tar", "-cjf", str(tbz), "-C", str(corpus), "."])
        limits = {}
        for label, cmd in (("tar -xzf", ["tar", "-xzf", str(tgz)]),
                           ("tar -xjf", ["tar", "-xjf", str(tbz)]),
                           ("cp -r", ["cp", "-r", str(corpus), "copy"])):
            values = []
            for _ in range(args.runs):
                dest = out / "limit"
                shutil.rmtree(dest, ignore_errors=True)
                dest.mkdir()
                values.append(timed(cmd, cwd=dest))
            limits[label] = stats(values)
        shutil.rmtree(out / "limit", ignore_errors=True)
        r["native_limits"] = limits
        rows.append((f"native limit, {name}",
                     " / ".join(f"{k} {v['median']:.2f} s" for k, v in limits.items()), "", ""))
        if name == "big":
            r["peak_memory_kib"] = {"ferry": inst.peak_memory_kib(out / "ferry-zlib.exe"),
                                    "nsis": inst.peak_memory_kib(out / "nsis-zlib.exe", "/S",
                                                                 r"/D=C:\bench\nsis")}
            pm = r["peak_memory_kib"]
            rows.append(("peak memory installing big (zlib)", f"{pm['ferry'] / 1024:.1f} MiB",
                         f"{pm['nsis'] / 1024:.1f} MiB", f"{pm['ferry'] / pm['nsis']:.2f}×"))
    inst.clean()
    # Wine's bare start-up (its own cmd.exe doing nothing): every install time includes it.
    values = [timed([harness.WINE64, "cmd", "/c", "exit", "0"], env=inst.wine.env())
              for _ in range(args.runs)]
    results["wine_startup_seconds"] = stats(values)
    rows.append(("wine64 bare start-up", fmt(stats(values)), "", ""))

    (WORK / "results.json").write_text(json.dumps(results, indent=2))
    print(f"| row | Ferry | NSIS 3.08 | Ferry/NSIS |")
    print("|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")
    for name, r in results["corpora"].items():
        print(f"\n{name}: {r['files']} files, {r['bytes'] / MiB:.1f} MiB")
    print(f"\nmedian (min–max) of {args.runs} runs; JSON: {WORK / 'results.json'}")


if __name__ == "__main__":
    main()
