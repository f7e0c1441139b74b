#!/usr/bin/env python3
"""Ferry's patches against xdelta3 (-9 -S djw) and bsdiff on real version pairs.

Pairs: Windows binaries published as npm packages in two consecutive versions (fetched
with `npm pack` into build/bench/patches, never committed), and the example product's
hello.exe built twice, the second time with a changed source. For each pair it prints
the old and new sizes, the patch each tool makes, its time, and Ferry's size against
the smaller of the other two. Every Ferry patch is applied again by the builder (with
the installer's decoder) before it counts. Asserts nothing: it measures.

Ferry's patch blocks are compressed with what a build's method allows (`ferry diff
--method`): zlib and bzip2 builds keep to those two, lzma builds to LZMA, auto tries all
three; `--method` picks the one measured (default auto).

Usage: bench/patch_bench.py [--runs N] [--method zlib|bzip2|lzma|auto]
"""
import argparse
import json
import shutil
import statistics
import subprocess
import tarfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
WORK = ROOT / "build" / "bench" / "patches"
FERRY = ROOT / "build" / "native" / "ferry"
HELLO = ROOT / "examples" / "hello"

# (npm package, old version, new version, file inside the package)
NPM_PAIRS = [
    ("@esbuild/win32-ia32", "0.19.11", "0.19.12", "esbuild.exe"),
    ("@esbuild/win32-x64", "0.20.1", "0.20.2", "esbuild.exe"),
    ("@parcel/watcher-win32-x64", "2.4.0", "2.4.1", "watcher.node"),
    ("lightningcss-win32-x64-msvc", "1.24.0", "1.24.1", "lightningcss.win32-x64-msvc.node"),
]


def npm_file(package, version, name):
    """The file `name` from the npm package, unpacked once into WORK."""
    folder = WORK / (package.replace("/", "_").lstrip("@") + "-" + version)
    target = folder / name
    if target.exists():
        return target
    folder.mkdir(parents=True, exist_ok=True)
    out = subprocess.run(["npm", "pack", f"{package}@{version}", "--silent"], cwd=folder,
                         capture_output=True, text=True, check=True, timeout=600)
    tgz = folder / out.stdout.strip().splitlines()[-1]
    with tarfile.open(tgz) as tar:
        member = next(m for m in tar.getmembers() if m.name.endswith("/" + name))
        target.write_bytes(tar.extractfile(member).read())
    return target


def hello_pair():
    """hello.exe as the project builds it, and again with one text changed."""
    folder = WORK / "hello"
    old, new = folder / "hello-1.exe", folder / "hello-2.exe"
    if old.exists() and new.exists():
        return old, new
    folder.mkdir(parents=True, exist_ok=True)
    for target, change in ((old, False), (new, True)):
        src = folder / ("src-2" if change else "src-1")
        shutil.rmtree(src, ignore_errors=True)
        shutil.copytree(HELLO, src)
        if change:
            c = (src / "hello.c").read_text()
            (src / "hello.c").write_text(c.replace("Hello from Ferry!", "Hello again from Ferry, one version on!"))
        res = folder / ("res-2.o" if change else "res-1.o")
        subprocess.run(["i686-w64-mingw32-windres", str(src / "hello.rc"), "-O", "coff", "-o", str(res)],
                       check=True, capture_output=True, cwd=src)
        subprocess.run(["i686-w64-mingw32-gcc", "-Os", "-s", "-static", "-mwindows", "-o", str(target),
                        str(src / "hello.c"), str(res), "-lcomctl32", "-lgdi32", "-luser32", "-lshell32",
                        "-lcomdlg32", "-ladvapi32"],
                       check=True, capture_output=True)
    return old, new


def timed(cmd):
    start = time.perf_counter()
    subprocess.run(cmd, check=True, capture_output=True)
    return time.perf_counter() - start


def measure(old, new, runs, method):
    out = WORK / "out"
    out.mkdir(parents=True, exist_ok=True)
    tools = {
        "ferry": lambda p: [str(FERRY), "diff", str(old), str(new), "-o", str(p), "--method", method],
        "xdelta3": lambda p: ["xdelta3", "-9", "-S", "djw", "-e", "-f", "-s", str(old), str(new), str(p)],
        "bsdiff": lambda p: ["bsdiff", str(old), str(new), str(p)],
    }
    row = {}
    for tool, cmd in tools.items():
        patch = out / f"{new.name}.{tool}"
        times = [timed(cmd(patch)) for _ in range(runs)]
        row[tool] = {"size": patch.stat().st_size, "seconds": statistics.median(times)}
    return row


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--method", default="auto", choices=["zlib", "bzip2", "lzma", "auto"])
    args = parser.parse_args()
    pairs = []
    for package, v1, v2, name in NPM_PAIRS:
        try:
            pairs.append((f"{package} {v1} → {v2} ({name})", npm_file(package, v1, name), npm_file(package, v2, name)))
        except (subprocess.SubprocessError, StopIteration, OSError) as e:
            print(f"bench: skipping {package}: {e}")
    try:
        old, new = hello_pair()
        pairs.append(("examples/hello hello.exe, one text changed", old, new))
    except (subprocess.SubprocessError, OSError) as e:
        print(f"bench: skipping hello: {e}")

    results = []
    print(f"Ferry's patch blocks: --method {args.method}\n")
    print("| file | old size | new size | Ferry patch (time) | xdelta3 -9 -S djw (time) | bsdiff (time) | Ferry / best other |")
    print("|---|---|---|---|---|---|---|")
    for label, old, new in pairs:
        row = measure(old, new, args.runs, args.method)
        best = min(row["xdelta3"]["size"], row["bsdiff"]["size"])
        ratio = row["ferry"]["size"] / best
        cells = [f"{row[t]['size']:,} B ({row[t]['seconds']:.2f} s)" for t in ("ferry", "xdelta3", "bsdiff")]
        print(f"| {label} | {old.stat().st_size:,} B | {new.stat().st_size:,} B | " + " | ".join(cells)
              + f" | {ratio:.2f}× (vs xdelta3 {row['ferry']['size'] / row['xdelta3']['size']:.2f}×) |")
        results.append({"pair": label, "old": old.stat().st_size, "new": new.stat().st_size, **row})
    (WORK / "results.json").write_text(json.dumps(results, indent=1))
    print(f"\nmedian of {args.runs} runs per time; JSON: {WORK / 'results.json'}")


if __name__ == "__main__":
    main()
