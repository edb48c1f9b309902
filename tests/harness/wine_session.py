"""One Wine session for the end-to-end run, the demo and the launch
benchmark: a fresh 64-bit prefix in the build tree, a private Xvfb display,
a persistent wineserver, the dialog watcher, and the means to run programs,
write the registry, read what the helpers recorded and take screenshots.

Everything the session starts it also stops (close()).
"""

import os
import secrets
import shutil
import struct
import subprocess
import time

WINE64 = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver"

# What the Windows side writes: Windows-1252 (the prefix's ANSI code page for
# an English locale, which the session checks).
CODEPAGE = "cp1252"


def emulating_i386():
    """True while the qemu-i386 binfmt entry is on: 32-bit programs, and a new
    prefix's 32-bit half, run emulated and slowly."""
    try:
        with open("/proc/sys/fs/binfmt_misc/qemu-i386") as f:
            return f.readline().strip() == "enabled"
    except OSError:
        return False


class WineSession:
    def __init__(self, work, helpers, screen=(800, 600), arch="win64", wine=WINE64, log=None, boot_timeout=300):
        self.work = os.path.abspath(work)
        self.helpers = helpers
        self.screen = screen
        self.arch = arch
        self.wine = wine
        self.prefix = os.path.join(self.work, "prefix")
        self.drive_c = os.path.join(self.prefix, "drive_c")
        self.browser_log = os.path.join(self.work, "browser.log")
        self.wine_log = os.path.join(self.work, "wine.log")
        self.dialog_log = self.win_to_unix(r"C:\e2e\dialogs.log")
        self.xvfb = None
        self.watcher = None
        self.display = None
        self.log = log or (lambda msg: None)
        self.env = None
        self.boot_timeout = boot_timeout

    # ------------------------------------------------------------ paths

    def win_to_unix(self, path):
        """C:\\x\\y -> <prefix>/drive_c/x/y"""
        assert path[:3].upper() == "C:\\", path
        return os.path.join(self.drive_c, *[p for p in path[3:].split("\\") if p])

    # ------------------------------------------------------------ start/stop

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def start(self):
        os.makedirs(self.work, exist_ok=True)
        open(self.wine_log, "w").close()
        if os.path.exists(self.prefix):
            shutil.rmtree(self.prefix)
        self._start_xvfb()
        self.env = dict(os.environ)
        for k in ("WINELOADER", "WINESERVER", "WINEDLLPATH"):
            self.env.pop(k, None)
        self.env.update({
            "WINEPREFIX": self.prefix,
            "WINEARCH": self.arch,
            "WINEDEBUG": "-all",
            # No Mono or Gecko installer dialogs during wineboot.
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
            "DISPLAY": self.display,
            "XAUTHORITY": self.xauthority,
            # An English locale: ANSI code page 1252.
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
        })
        t0 = time.time()
        # A persistent server first, so that wineboot and every later program
        # share it. Its output goes to the log: it outlives every call, and a
        # pipe it inherited would never reach its end.
        os.makedirs(self.prefix)
        self._run([WINESERVER, "-p"])
        self._run([self.wine, "wineboot", "-i"], timeout=self.boot_timeout)
        self.log("prefix ready in %.1fs" % (time.time() - t0))
        os.makedirs(self.win_to_unix(r"C:\e2e"), exist_ok=True)
        os.makedirs(self.win_to_unix(r"C:\Start"), exist_ok=True)
        self._configure()
        self._start_watcher()

    def close(self):
        if self.watcher is not None:
            try:
                open(self.win_to_unix(r"C:\e2e\watch.stop"), "w").close()
                self.watcher.wait(timeout=10)
            except Exception:
                self.watcher.kill()
            self.watcher = None
        if self.env is not None:
            subprocess.run([WINESERVER, "-k"], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            subprocess.run([WINESERVER, "-w"], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=30)
        if self.xvfb is not None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
            self.xvfb = None

    def _start_xvfb(self):
        """A private X server on a display it picks itself (-displayfd), with
        its own authority file, so that parallel runs never meet."""
        self.xauthority = os.path.join(self.work, "Xauthority")
        open(self.xauthority, "w").close()
        w, h = self.screen
        rfd, wfd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(wfd), "-screen", "0", "%dx%dx24" % (w, h), "-nolisten", "tcp",
             "-auth", self.xauthority, "-br", "-noreset"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(wfd,))
        os.close(wfd)
        with os.fdopen(rfd) as r:
            number = r.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        subprocess.run(["xauth", "-q", "-f", self.xauthority, "add", self.display, ".", secrets.token_hex(16)],
                       check=True)

    def _configure(self):
        """The prefix's settings, in one import: no screen saver; windows not
        managed, since Xvfb has no window manager and Wine would wait two
        seconds for one each time a window is hidden (a message box's
        MessageBoxA returned that late); and a recorder script as the
        browser, so that the pages the shell opens are recorded."""
        script = os.path.join(self.work, "browser-recorder.sh")
        with open(script, "w") as f:
            f.write("#!/bin/sh\n# Stands in for the user's browser: records each address it is asked to open.\n"
                    'printf "%%s %%s\\n" "$(date +%%s.%%N)" "$*" >> "%s"\n' % self.browser_log)
        os.chmod(script, 0o755)
        open(self.browser_log, "w").close()
        self.import_reg("\r\n".join([
            "REGEDIT4", "",
            r"[HKEY_CURRENT_USER\Control Panel\Desktop]", '"ScreenSaveActive"="0"', "",
            r"[HKEY_CURRENT_USER\Software\Wine\X11 Driver]", '"Managed"="N"', "",
            r"[HKEY_CURRENT_USER\Software\Wine\WineBrowser]", '"Browsers"="%s"' % script.replace("\\", "\\\\"),
            "", ""]))

    def _start_watcher(self):
        stop = self.win_to_unix(r"C:\e2e\watch.stop")
        if os.path.exists(stop):
            os.remove(stop)
        open(self.dialog_log, "w").close()
        self.watcher = subprocess.Popen(
            [self.wine, os.path.join(self.helpers, "dialog_watch.exe"), r"C:\e2e\dialogs.log",
             r"C:\e2e\watch.stop", "500"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def _run(self, argv, timeout=120, check=True):
        """Runs a program to its end. Its output goes to the session's log,
        never to a pipe: Wine's services started on the way inherit the
        handles and live on with the server."""
        with open(self.wine_log, "ab") as log:
            log.write(("$ %s\n" % " ".join(argv)).encode())
            log.flush()
            p = subprocess.Popen(argv, env=self.env, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
            try:
                code = p.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                p.kill()
                raise RuntimeError("%s did not end within %ds (see %s)" % (" ".join(argv), timeout, self.wine_log))
        if check and code != 0:
            raise RuntimeError("%s failed (%d), see %s" % (" ".join(argv), code, self.wine_log))
        return code

    # ------------------------------------------------------------ registry

    def reg(self, args, reg_view=None):
        argv = [self.wine, "reg"] + list(args)
        if reg_view:
            argv.append("/reg:%d" % reg_view)
        return self._run(argv)

    def import_reg(self, text, reg_view=None):
        """Imports a REGEDIT4 text (ANSI), or a "Windows Registry Editor
        Version 5.00" text (written as UTF-16), with wine's reg."""
        path = r"C:\e2e\import.reg"
        unicode = text.startswith("Windows Registry Editor Version 5.00")
        with open(self.win_to_unix(path), "wb") as f:
            f.write(b"\xff\xfe" + text.encode("utf-16-le") if unicode else text.encode(CODEPAGE))
        args = ["import", path]
        return self.reg(args, reg_view)

    # ------------------------------------------------------------ processes

    def start_job(self, name, cmdline, control=(), cwd=r"C:\Start", timeout_ms=60000, env=None, show=None,
                  elevated=False, console=None):
        """Starts runner.exe on one command line (bytes, passed byte for byte)
        and returns a Job. `show`: a show state handed over in the start-up
        information (STARTF_USESHOWWINDOW), None for none. The program runs
        unelevated, as a standard user's programs do, unless `elevated`. The scenario directory C:\\e2e\\<name> holds the
        job, its result, the stand-in runtime's control lines (see
        fake_javaw.c) and whatever the stand-in records. `console`: the
        runner's lines for a console program's standard handles (runner.c),
        each a file name in the scenario directory, or (file name, bytes to
        write there first), or a value."""
        return Job(self, name, cmdline, control, cwd, timeout_ms, env or {}, show, elevated, console)

    # ------------------------------------------------------------ what was seen

    def _watch_records(self, kind):
        """The key=value fields of every line of `kind` ("dialog", "window")
        the watcher has written so far, oldest first."""
        with open(self.dialog_log, "rb") as f:
            lines = f.read().decode("ascii").splitlines()
        return [dict(kv.split("=", 1) for kv in line.split()[1:]) for line in lines if line.startswith(kind + " ")]

    def dialogs(self):
        """Every dialog the watcher has pressed so far, as dicts."""
        return [{
            "pid": int(d["pid"]),
            "seen": float(d["seen"]),
            "pressed": float(d["pressed"]),
            "caption": bytes.fromhex(d["caption"]),
            "text": bytes.fromhex(d["text"]),
            "icon": d.get("icon") == "1",
            "wcaption": bytes.fromhex(d.get("wcaption", "")).decode("utf-16-le"),
            "wtext": bytes.fromhex(d.get("wtext", "")).decode("utf-16-le"),
        } for d in self._watch_records("dialog")]

    def static_windows(self):
        """Every state the watcher saw of a top-level "Static" window (the
        splash): dicts of pid, seen, style and exstyle, oldest first."""
        return [{"pid": int(d["pid"]), "seen": float(d["seen"]),
                 "style": int(d["style"], 16), "exstyle": int(d["exstyle"], 16)}
                for d in self._watch_records("window")]

    def pages(self):
        """(unix time, address) of every page the browser recorder was asked to open."""
        out = []
        with open(self.browser_log) as f:
            for line in f:
                parts = line.rstrip("\n").split(" ", 1)
                if len(parts) == 2:
                    out.append((float(parts[0]), parts[1]))
        return out

    def screenshot(self):
        """The root window of the Xvfb screen: (width, height, pixel(x, y) -> (r, g, b))."""
        raw = subprocess.run(["xwd", "-root", "-silent", "-display", self.display],
                             env=self.env, stdout=subprocess.PIPE, check=True).stdout
        return Xwd(raw)


class Job:
    def __init__(self, session, name, cmdline, control, cwd, timeout_ms, env, show=None, elevated=False,
                 console=None):
        self.session = session
        self.name = name
        self.dir_win = "C:\\e2e\\" + name
        self.dir = session.win_to_unix(self.dir_win)
        os.makedirs(self.dir, exist_ok=True)
        for f in os.listdir(self.dir):
            if f.endswith(".rec") or f in ("result.txt", "java.ctl", "stdin.txt", "stdout.txt", "stderr.txt",
                                            "screen.txt", "ready"):
                os.remove(os.path.join(self.dir, f))
        with open(os.path.join(self.dir, "java.ctl"), "wb") as f:
            f.write("".join(l + "\r\n" for l in control).encode(CODEPAGE))
        # A line the ANSI code page cannot hold goes to the wide call.
        key = b"cmdline="
        if isinstance(cmdline, str):
            try:
                cmdline = cmdline.encode(CODEPAGE)
            except UnicodeEncodeError:
                key, cmdline = b"wcmdline=", cmdline.encode("utf-8")
        lines = [key + cmdline,
                 b"cwd=" + cwd.encode(CODEPAGE),
                 b"timeout=%d" % timeout_ms,
                 b"env=TOVEMIRA_E2E_DIR=" + self.dir_win.encode(CODEPAGE),
                 b"result=" + (self.dir_win + "\\result.txt").encode(CODEPAGE)]
        for k, v in env.items():
            lines.append(("env=%s=%s" % (k, v)).encode(CODEPAGE))
        if show is not None:
            lines.append(b"show=%d" % show)
        if elevated:
            lines.append(b"elevated=1")
        for k, v in (console or {}).items():
            if isinstance(v, tuple):
                v, content = v
                with open(os.path.join(self.dir, v), "wb") as f:
                    f.write(content)
            if k in ("pipe", "console"):
                lines.append(("%s=%s" % (k, v)).encode(CODEPAGE))
            else:
                lines.append(("%s=%s\\%s" % (k, self.dir_win, v)).encode(CODEPAGE))
        job_win = self.dir_win + "\\job.txt"
        with open(session.win_to_unix(job_win), "wb") as f:
            f.write(b"\r\n".join(lines) + b"\r\n")
        self.started = time.time()
        self.proc = subprocess.Popen(
            [session.wine, os.path.join(session.helpers, "runner.exe"), job_win],
            env=session.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def wait(self, timeout=120):
        self.proc.wait(timeout=timeout)
        return self.result()

    def result(self):
        with open(os.path.join(self.dir, "result.txt")) as f:
            kv = dict(line.strip().split("=", 1) for line in f if "=" in line)
        return {
            "created": kv["created"] == "1",
            "error": int(kv["error"]),
            "pid": int(kv["pid"]),
            "start": float(kv["start"]),
            "end": float(kv["end"]),
            "exit": int(kv["exit"]),
            "timedout": kv["timedout"] == "1",
            "elevated": int(kv.get("elevated", "-1")),
        }

    def runtime_records(self):
        """What each start of the stand-in runtime recorded, oldest first."""
        recs = []
        for f in sorted(os.listdir(self.dir)):
            if not (f.startswith("java-") and f.endswith(".rec")):
                continue
            rec = {"stamps": {}}
            with open(os.path.join(self.dir, f), "rb") as fh:
                for line in fh.read().split(b"\n"):
                    if b"=" not in line:
                        continue
                    k, v = line.split(b"=", 1)
                    k = k.decode("ascii")
                    if k in ("start", "end", "window"):
                        rec[k] = float(v)
                    elif k.startswith("stamp "):
                        rec["stamps"][k[6:]] = float(v)
                    else:
                        rec[k] = v
            recs.append(rec)
        recs.sort(key=lambda r: r.get("start", 0))
        return recs


class Xwd:
    """A screen dump in X Window Dump format (ZPixmap, 24/32 bits a pixel)."""

    def __init__(self, raw):
        fields = struct.unpack(">25I", raw[:100])
        header_size = fields[0]
        self.width, self.height = fields[4], fields[5]
        self.byte_order = fields[7]
        self.bits_per_pixel = fields[11]
        self.bytes_per_line = fields[12]
        self.masks = fields[14:17]
        ncolors = fields[19]
        self.data = raw[header_size + 12 * ncolors:]
        if self.bits_per_pixel not in (24, 32):
            raise ValueError("unexpected screen format: %d bits a pixel" % self.bits_per_pixel)

    def pixel(self, x, y):
        size = self.bits_per_pixel // 8
        off = y * self.bytes_per_line + x * size
        v = int.from_bytes(self.data[off:off + size], "little" if self.byte_order == 0 else "big")
        out = []
        for m in self.masks:
            shift = (m & -m).bit_length() - 1
            out.append((v & m) >> shift)
        return tuple(out)
