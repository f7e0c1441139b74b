"""Shared plumbing for the end-to-end tests: the builder, the stubs and one Wine prefix.

The machines that run these tests execute 64-bit user code only, so Wine's 32-bit
loader runs under qemu's user-mode emulator at about a minute per program start. The
broad suite therefore runs the 64-bit twin of the stub (same sources, x86_64 build,
native speed under wine64); tests marked `arch="win32"` run the shipped i686 stub.
Both share one 64-bit prefix, whose syswow64 half serves the 32-bit programs.
"""
import fcntl
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import uuid
from pathlib import Path

ROOT = Path(os.environ.get("FERRY_ROOT", Path(__file__).resolve().parents[2]))
NATIVE = Path(os.environ.get("FERRY_NATIVE", ROOT / "build" / "native"))
BUILD_DIRS = {
    "win32": Path(os.environ.get("FERRY_WIN32", ROOT / "build" / "win32")),
    "win64": Path(os.environ.get("FERRY_WIN64", ROOT / "build" / "win64")),
}
FERRY = NATIVE / "ferry"
PREFIX = Path(os.environ.get("FERRY_WINE_PREFIX", ROOT / "build" / "wine" / "prefix"))
BUILD_ROOT = (ROOT / "build").resolve()
TMP_ROOT = ROOT / "build" / "e2e-tmp"
WINE64 = "/usr/lib/wine/wine64"
WINE32 = "/usr/lib/wine/wine"


# The time limits of these tests are set for a machine on which a bare start of the
# stub (a switch it refuses: it ends at once, before any window) takes about this long
# under a running Wine server.
REFERENCE_START_SECONDS = 0.5
PACE_FILE = TMP_ROOT / "pace.json"


def measure_pace(wine):
    """How many times longer than the reference a bare start of each stub takes here, at
    least 1: {"win32": f, "win64": f, "starts": {arch: seconds}}. Where 32-bit code is
    emulated the win32 figure is some tens."""
    starts = {}
    # The fastest of two 64-bit starts; one 32-bit start, which costs a minute or more
    # where it is emulated (and the first start of a session is the slowest: a larger
    # factor errs on the side of patience).
    for arch, runs in (("win64", 2), ("win32", 1)):
        times = []
        for _ in range(runs):
            begun = time.monotonic()
            run_captured([wine.loader(stub(arch)), str(stub(arch)), "--silent=yes"],
                         env=wine.env(), timeout=1800)
            times.append(time.monotonic() - begun)
        starts[arch] = min(times)
    pace = {arch: max(1.0, seconds / REFERENCE_START_SECONDS) for arch, seconds in starts.items()}
    pace["starts"] = starts
    return pace


def write_pace():
    """Makes the prefix, measures this run's pace and keeps it in PACE_FILE; returns it."""
    measured = measure_pace(Wine().ensure())
    PACE_FILE.parent.mkdir(parents=True, exist_ok=True)
    PACE_FILE.write_text(json.dumps(measured))
    return measured


def pace(arch):
    """This run's factor for limits of programs of `arch` ("win32" or "win64"), measured
    once per run (the e2e.pace test writes it first; a test file run alone measures it)."""
    global _pace
    if _pace is None:
        _pace = json.loads(PACE_FILE.read_text()) if PACE_FILE.exists() else write_pace()
    return _pace[arch]


_pace = None


def limit(seconds, arch="win64"):
    """A time limit of `seconds` on the reference machine, for a program of `arch` here."""
    return round(seconds * pace(arch))


def patience(seconds, arch="win64"):
    """The options that give a test driver (tests/win/driver.exe, wizard_driver.exe) a
    limit of `seconds` on the reference machine for a program of `arch`, and the pace of
    its own waits."""
    return ["--timeout", str(limit(seconds, arch)), "--pace", f"{pace(arch):.2f}"]


def arch_of(exe):
    """"win32" for a 32-bit program file, else "win64"."""
    return "win32" if _is_pe32(exe) else "win64"


def slowest_kind(exe, args):
    """The kind that sets the pace of a run of `exe` with `args`: "win32" when the program
    or a program file its arguments name (a driver's target) is a 32-bit one."""
    for candidate in (exe, *args):
        text = str(candidate)
        path = Path(text[2:].replace("\\", "/")) if text[:3].upper() == "Z:\\" else Path(text)
        if text.lower().endswith(".exe") and path.is_file() and arch_of(path) == "win32":
            return "win32"
    return "win64"


def stub(arch="win64"):
    return BUILD_DIRS[arch] / "ferry-stub.exe"


def test_program(name, arch="win64"):
    """A Win32 program from tests/win, built for `arch`."""
    return BUILD_DIRS[arch] / "tests" / f"{name}.exe"


def signed_exit(code):
    """Wine reports the exit code modulo 256; installers exit with -1 and -2."""
    return code - 256 if code >= 128 else code


# Keys that Wine itself rewrites while programs run, whoever installs (a program's first
# window in a session adds a display device under Control\Video).
WINE_NOISE = re.compile(r"^\[HKEY_LOCAL_MACHINE\\(Software\\Wine|Hardware"
                        r"|System\\CurrentControlSet\\Control\\(Session Manager|Video)"
                        r"|System\\CurrentControlSet\\Services\\Tcpip)", re.IGNORECASE)


class Wine:
    """One Wine prefix, created on first use and reused by every test."""

    def __init__(self, prefix=PREFIX):
        self.prefix = Path(prefix)

    def env(self, **extra):
        env = dict(os.environ)
        # winemenubuilder would mirror every shortcut an installer makes into the Linux
        # desktop's menus.
        env.update(WINEPREFIX=str(self.prefix), WINEDEBUG="-all", WINEARCH="win64",
                   WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
        env.update(extra)
        return env

    def ensure(self):
        """Creates the prefix once (a few minutes under emulation), under a file lock."""
        self.prefix.parent.mkdir(parents=True, exist_ok=True)
        with open(self.prefix.parent / ".lock", "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            if not (self.prefix / ".ferry-ready").exists():
                shutil.rmtree(self.prefix, ignore_errors=True)
                subprocess.run([WINE64, "wineboot", "-i"], env=self.env(), check=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               timeout=1200)
                # Wine draws the window captions itself: the tests' displays run no
                # window manager, and screenshots then show windows as users see them.
                subprocess.run([WINE64, "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v",
                                "Managed", "/d", "N", "/f"], env=self.env(), check=True,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
                self.wait_server()
                (self.prefix / ".ferry-ready").touch()
        # A persistent server keeps later starts at a fraction of a second.
        # It stays in the background: it must not hold the caller's output pipes open.
        subprocess.run(["wineserver", "-p"], env=self.env(), check=False,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        # The first program of a session starts Wine's services, which inherit its output
        # handles and live as long as the server: start them here, on DEVNULL.
        subprocess.run([WINE64, "cmd", "/c", "exit", "0"], env=self.env(), check=False,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=300)
        return self

    def ready_desktop(self, display):
        """Starts Wine's desktop process for `display` before any program under test:
        the first window of a display waits for that process a fixed time, which a loaded
        machine can exceed (the program's window then fails and it ends with -1)."""
        deadline = time.monotonic() + limit(120)
        while True:
            code, _, _ = self.run(test_program("desktop_ready"), timeout=120,
                                  env=self.env(DISPLAY=display))
            if code == 0 or time.monotonic() > deadline:
                return code == 0
            time.sleep(1.0)

    def loader(self, exe):
        return WINE32 if arch_of(exe) == "win32" else WINE64

    def run(self, exe, *args, timeout=120, cwd=None, env=None, arch=None):
        """Runs a Windows program and waits; returns (signed exit code, stdout, stderr).
        `timeout` is the limit on the reference machine; it grows with this run's pace for
        the program's kind (`arch`, else the program file's). Each run is reported on
        standard error with its time, so that a slow or stuck run names itself."""
        arch = arch or slowest_kind(exe, args)
        seconds = limit(timeout, arch)
        what = " ".join([Path(exe).name, *map(str, args)])
        begun = time.monotonic()
        try:
            code, out, err = run_captured([self.loader(exe), str(exe), *map(str, args)],
                                          env=env or self.env(), cwd=cwd, timeout=seconds)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"{what} ({arch}) still ran after {seconds} s, the limit "
                                 f"of {timeout} s at this run's pace") from None
        log_run(what, arch, signed_exit(code), time.monotonic() - begun, seconds)
        return signed_exit(code), out, err

    def start(self, exe, *args, cwd=None, env=None):
        """Starts a Windows program without waiting (a subprocess.Popen)."""
        return subprocess.Popen([self.loader(exe), str(exe), *map(str, args)],
                                env=env or self.env(), cwd=cwd,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def wait_server(self):
        subprocess.run(["wineserver", "-w"], env=self.env(), check=False, timeout=300)

    def debug_env(self, **extra):
        """The environment plus Wine's debug-string channel: what programs write with
        OutputDebugStringA appears on standard error."""
        return self.env(WINEDEBUG="-all,+debugstr", **extra)

    def reg(self, *args):
        """`wine reg ...`; returns (exit code, output)."""
        code, out, _ = run_captured([WINE64, "reg", *args], env=self.env(), timeout=120)
        return code, out

    def set_windows_version(self, version):
        self.reg("add", r"HKCU\Software\Wine", "/v", "Version", "/d", version, "/f")

    @property
    def drive_c(self):
        return self.prefix / "drive_c"

    @staticmethod
    def windows_path(path):
        """The Z: path under which Wine sees a Linux path."""
        return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def log_run(what, arch, code, seconds, limit_seconds):
    print(f"[wine {arch}] {what} -> {code} in {seconds:.1f} s (limit {limit_seconds} s)",
          file=sys.stderr, flush=True)


def run_captured(cmd, env=None, cwd=None, timeout=None):
    """Runs `cmd` and returns (exit code, stdout, stderr). Output goes through files, not
    pipes: a Wine service started by the program would inherit a pipe and keep it open
    long after the program ended, and reading it would never finish."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        proc = subprocess.run(cmd, env=env, cwd=cwd, timeout=timeout, stdin=subprocess.DEVNULL,
                              stdout=out, stderr=err)
        out.seek(0)
        err.seek(0)
        return (proc.returncode, out.read().decode(errors="replace"),
                err.read().decode(errors="replace"))


def _is_pe32(exe):
    with open(exe, "rb") as f:
        data = f.read(4096)
    pe = int.from_bytes(data[0x3C:0x40], "little")
    machine = int.from_bytes(data[pe + 4:pe + 6], "little")
    return machine == 0x14C


def _wine_desktops():
    """The process ids of Wine's desktop processes (explorer.exe /desktop) of PREFIX."""
    found = []
    for proc in Path("/proc").iterdir():
        if not proc.name.isdigit():
            continue
        try:
            command = (proc / "cmdline").read_bytes()
            if b"explorer.exe" not in command or b"/desktop" not in command:
                continue
            environment = (proc / "environ").read_bytes().split(b"\0")
        except OSError:
            continue  # ended meanwhile, or not ours to read
        if f"WINEPREFIX={PREFIX}".encode() in environment:
            found.append(int(proc.name))
    return found


class DisplayTaken(RuntimeError):
    """Xvfb ended at once: another X server holds the display number."""


class Xvfb:
    """A virtual X display for tests that show windows (message boxes, the wizard)."""

    def __init__(self, depth=24):
        self.display = f":{90 + os.getpid() % 100}"
        self.depth = depth
        self.proc = None

    def __enter__(self):
        # The one retry of the suite: a display number another program of the machine
        # holds is outside the tests' control, so the next numbers are tried.
        for attempt in range(5):
            self.proc = subprocess.Popen(["Xvfb", self.display, "-screen", "0",
                                          f"1024x768x{self.depth}", "-nolisten", "tcp"],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                self._wait_until_listening()
                break
            except DisplayTaken:
                self.display = f":{200 + (os.getpid() + attempt) % 300}"
        else:
            raise RuntimeError("Xvfb found no free display")
        # The previous display's desktop process is gone (__exit__ waited for it): this
        # display gets its own before any program under test.
        Wine().ready_desktop(self.display)
        return self

    def _wait_until_listening(self, seconds=60):
        """Under load Xvfb may take longer than a second to accept clients."""
        path = f"/tmp/.X11-unix/X{self.display[1:]}"
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise DisplayTaken(self.display)
            with socket.socket(socket.AF_UNIX) as probe:
                if probe.connect_ex(path) == 0:
                    return
            time.sleep(0.05)
        raise RuntimeError(f"Xvfb {self.display} accepted no client in {seconds} s")

    def __exit__(self, *exc):
        self.proc.terminate()
        self.proc.wait(timeout=10)
        # Wine's desktop process of this display ends once it sees the server gone. The
        # next display of this process has the same number: a program started there
        # while the old desktop lives would join it and find no windows (exit -1).
        deadline = time.monotonic() + limit(60)
        while _wine_desktops() and time.monotonic() < deadline:
            time.sleep(0.1)

    def screenshot(self, path):
        """Saves the whole screen as a PNG at `path` (a Path under build/); returns it."""
        path = Path(path).resolve()
        if BUILD_ROOT not in path.parents:
            raise ValueError(f"screenshots are kept under {BUILD_ROOT}, not at {path}")
        path.parent.mkdir(parents=True, exist_ok=True)
        raw = path.with_suffix(".xwd")
        subprocess.run(["xwd", "-root", "-display", self.display, "-out", str(raw)], check=True,
                       timeout=60)
        subprocess.run(["convert", str(raw), str(path)], check=True, timeout=60)
        raw.unlink()
        return path


class Drive:
    """What tests/win/driver.exe saw of one program run (see its header comment)."""

    def __init__(self, stdout, stderr):
        self.stdout, self.stderr = stdout, stderr
        self.windows, self.boxes, self.pressed = [], [], []
        self.exit_code = None
        self.iconic = None
        self.timed_out = False
        for line in stdout.splitlines():
            word, _, rest = line.partition(" ")
            if word == "WINDOW":
                self.windows.append(tuple(rest.split("|", 1)))
            elif word == "BOX":
                caption, _, text = rest.partition("|")
                self.boxes.append((caption, text.replace("\\n", "\n")))
            elif word == "PRESSED":
                self.pressed.append(rest)
            elif word == "EXIT":
                self.exit_code = int(rest)
            elif word == "ICONIC":
                self.iconic = rest == "1"
            elif word == "TIMEOUT":
                self.timed_out = True
        # The wizard's main window was shown (the driver then closed it).
        self.reached_wizard = any(cls == "OrlenClass" for cls, _ in self.windows)

    def __str__(self):
        """What the driver printed and what the program wrote on the debug channel, for
        assertion messages."""
        return f"driver:\n{self.stdout}\ndebug output:\n{self.stderr[-4000:]}"

    def said(self, text):
        """True when the program wrote `text` with OutputDebugStringA (needs debug_env)."""
        return text in self.stderr


def drive(wine, program, *args, mode="run", press=False, timeout=60, env=None, arch="win64"):
    """Runs `program` (a Linux path) under tests/win/driver.exe; returns a Drive.

    mode "run" watches the program's windows and, with `press`, presses the first
    button of each message box (with press="no", its No button where it has one);
    mode "orlen" first shows a minimised "OrlenClass" window that the program may
    bring forward."""
    options = ["--press-no"] if press == "no" else ["--press"] if press else []
    windows_path = str(program).lower().endswith(".exe") and ":" in str(program)
    target = program if windows_path else Wine.windows_path(program)
    # The program's kind sets the pace: a 32-bit program runs under the 64-bit driver
    # where a test asks for that.
    kind = arch if windows_path or arch == "win32" else arch_of(program)
    _, out, err = wine.run(test_program("driver", arch), mode, *options,
                           *patience(timeout, kind), "--", target, *args, env=env,
                           timeout=timeout + 60, arch=kind)
    return Drive(out, err)


def ferry(*args, check=True):
    """Runs the builder; returns the CompletedProcess."""
    proc = subprocess.run([str(FERRY), *map(str, args)], capture_output=True, text=True)
    if check and proc.returncode != 0:
        raise AssertionError(f"ferry {' '.join(map(str, args))} failed:\n{proc.stderr}")
    return proc


# Where Windows lists installed programs: both registry views of the machine's list, and
# the user's.
UNINSTALL_ENTRIES = [(r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall", "/reg:64"),
                     (r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall", "/reg:32"),
                     (r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall", "/reg:64")]


def installed_products(wine):
    """The "Uninstall" entries Ferry's installers made (they hold FerryProductId), as
    {(key, view)}."""
    found = set()
    for key, view in UNINSTALL_ENTRIES:
        _, out = wine.reg("query", key, "/s", "/v", "FerryProductId", view)
        current = None
        for line in out.splitlines():
            if line.startswith("HKEY_"):
                current = line.strip()
            elif "FerryProductId" in line and current:
                found.add((current, view))
    return found


def forget_installed_products(wine, keep=frozenset()):
    """Deletes the "Uninstall" entries of Ferry's installers but those in `keep`."""
    for key, view in installed_products(wine) - keep:
        wine.reg("delete", key, "/f", view)


class WineTestCase(unittest.TestCase):
    """Gives each test a scratch folder and the shared prefix."""

    arch = "win64"

    @classmethod
    def setUpClass(cls):
        cls.wine = Wine().ensure()

    def setUp(self):
        TMP_ROOT.mkdir(parents=True, exist_ok=True)
        self.tmp = Path(tempfile.mkdtemp(prefix=self.id().rsplit(".", 1)[-1] + "-", dir=TMP_ROOT))
        self.addCleanup(shutil.rmtree, self.tmp, True)
        # An installer that finds its product installed updates it (into its folder, with
        # its scope): the products a test installs are forgotten when it ends, so that the
        # next test's installers of the same product install it new.
        self.addCleanup(forget_installed_products, self.wine, installed_products(self.wine))

    def stub(self):
        return stub(self.arch)

    def lock(self, path, share_delete=False):
        """Holds `path` (a Linux path) open from another Wine program until the test ends,
        or until the returned function is called; with `share_delete` others may delete
        it, which then only marks it."""
        flag = self.tmp / ("release-" + path.name)
        extra = ["share-delete"] if share_delete else []
        proc = self.wine.start(test_program("lockfile"), self.wine.windows_path(path),
                               self.wine.windows_path(flag), *extra)
        self.assertEqual(proc.stdout.readline().strip(), "locked")

        def release():
            flag.touch()
            proc.communicate(timeout=60)
        self.addCleanup(release)
        return release

    def small_drive(self, letter, size="1m"):
        """A tmpfs of `size` (1 MB; "5t" is a 5 TiB disk that costs nothing until written)
        mounted for this test and seen by Wine as drive `letter` (needs root); returns the
        Linux folder of its root."""
        mount = self.tmp / f"small-disk-{letter}"
        mount.mkdir()
        subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", str(mount)],
                       check=True)
        self.addCleanup(subprocess.run, ["umount", str(mount)], check=False)
        drive = self.wine.prefix / "dosdevices" / f"{letter}:"
        if drive.is_symlink():
            drive.unlink()
        drive.symlink_to(mount)
        self.addCleanup(drive.unlink)
        return mount


    def machine_state(self):
        """HKLM (both registry views) as `reg export` writes it, without Wine's own churn,
        and every file below the Program Files folders and the Windows folder."""
        out = self.tmp / f"hklm-{uuid.uuid4().hex[:6]}.reg"
        code, _ = self.wine.reg("export", "HKLM", self.wine.windows_path(out), "/y")
        self.assertEqual(code, 0)
        keys, key = set(), None
        for line in out.read_text(encoding="utf-16", errors="replace").splitlines():
            if line.startswith("["):
                key = None if WINE_NOISE.match(line) else line
            if key:
                keys.add((key, line))
        files = set()
        for top in ("Program Files", "Program Files (x86)", "windows"):
            for folder, _, names in os.walk(self.drive_c / top):
                files.update(os.path.join(folder, n) for n in names)
        return keys, files

    def assert_machine_unchanged(self, before):
        """Nothing added to what machine_state() returned as `before`."""
        keys, files = self.machine_state()
        self.assertEqual(sorted(keys - before[0])[:10], [])
        self.assertEqual(sorted(files - before[1])[:10], [])

    @property
    def drive_c(self):
        return self.wine.drive_c


class DisplayTestCase(WineTestCase):
    """A WineTestCase with one virtual display (`cls.display`) for the whole class, of
    colour depth `depth`."""

    depth = 24

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.display = Xvfb(depth=cls.depth).__enter__()
        cls.addClassCleanup(cls.display.__exit__, None, None, None)


if __name__ == "__main__":
    if sys.argv[1:] == ["--measure-pace"]:
        # The start of a test run: the prefix is made, then this run's pace is measured.
        # Products an earlier run left installed would make this run's installers updates.
        forget_installed_products(Wine().ensure())
        measured = write_pace()
        starts = ", ".join(f"{arch} {seconds:.2f} s" for arch, seconds in measured["starts"].items())
        print(f"a bare start of the stub: {starts}; limits x{measured['win64']:.1f} for 64-bit "
              f"programs, x{measured['win32']:.1f} for 32-bit ones")
    elif sys.argv[1:] == ["--make-prefix"]:
        # The start of the second lane: its own prefix (FERRY_WINE_PREFIX), made once.
        forget_installed_products(Wine().ensure())
        print(f"Wine prefix ready: {PREFIX}")
    else:
        raise SystemExit("usage: harness.py --measure-pace | --make-prefix")
