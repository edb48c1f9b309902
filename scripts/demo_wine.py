#!/usr/bin/env python3
"""The sample launcher run as a Windows user would run it: the x86_64 twin of
the sample, finished with `tovemira wrap`, under 64-bit Wine on a private
Xvfb display.

    PYTHONPATH=tests demo_wine.py --dist DIST --windows-build X64_BUILD --work DIR

Two starts:
  1. with a runtime delivered beside the launcher (jre\\bin\\javaw.exe, here the
     tests' stand-in runtime, which records how it was started): prints the
     command line and working directory the runtime received and the exit
     code the launcher returned;
  2. on a machine without any Java runtime: prints the message the user sees
     and the web page the launcher opened.
This machine has no Windows JVM; the JAR itself is run by `java -jar` after
this script (see the Makefile's demo target).
"""

import argparse
import os
import shutil
import sys
import time

from harness import fixtures, standin
from harness.wine_session import CODEPAGE, WineSession

HERE = os.path.dirname(os.path.abspath(__file__))

APP_DIR = r"C:\Program Files\Tovemira Sample"
BARE_DIR = r"C:\Users\Public\Desktop\Sample Copy"


def show(label, value):
    print("  %-22s %s" % (label, value))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dist", required=True)
    ap.add_argument("--windows-build", required=True)
    ap.add_argument("--work", required=True)
    args = ap.parse_args()

    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    args.dist = os.path.abspath(args.dist)
    tovemira = os.path.join(args.dist, "tovemira")
    stub = os.path.join(args.dist, "tovemira-launcher-x64.exe")
    helpers = os.path.join(args.windows_build, "tests", "e2e")
    root = os.path.join(HERE, "..")

    # The sample's own settings, plus a runtime directory beside the launcher
    # and waiting for the application's exit code.
    config = os.path.join(work, "sample-x64.toml")
    fixtures.write_config(config, os.path.join(args.dist, "sample.jar"), {
        "icon": os.path.join(root, "resources", "sample.ico"),
        "min_version": "1.4.2",
        "error_title": "Tovemira Sample",
        "runtime_dir": "jre",
        "wait": True,
    })
    launcher = os.path.join(work, "sample-x64.exe")
    fixtures.wrap(tovemira, config, stub, launcher)

    print("Starting the sample launcher under Wine (a fresh prefix takes a little while) ...")
    with WineSession(os.path.join(work, "wine"), helpers) as wine:
        app = wine.win_to_unix(APP_DIR)
        standin.lay_out(os.path.join(app, "jre"), standin.JAVAW, helpers)
        shutil.copy(launcher, os.path.join(app, "Sample.exe"))

        cmdline = '"%s\\Sample.exe" --selftest "two words"' % APP_DIR
        job = wine.start_job("with-runtime", cmdline, control=["exit 3"])
        result = job.wait(timeout=120)
        rec = job.runtime_records()
        print()
        print("1. " + cmdline)
        print("   (jre\\bin\\javaw.exe here is the tests' stand-in runtime: it records how it")
        print("   was started, then ends with exit code 3)")
        show("runtime started:", rec[0]["path"].decode(CODEPAGE) if rec else "(none)")
        show("its command line:", rec[0]["cmdline"].decode(CODEPAGE) if rec else "")
        show("working directory:", rec[0]["cwd"].decode(CODEPAGE) if rec else "")
        show("launcher exit code:", "%d (the application's, with wait on)" % result["exit"])

        bare = wine.win_to_unix(BARE_DIR)
        os.makedirs(bare)
        shutil.copy(launcher, os.path.join(bare, "Sample.exe"))
        cmdline = '"%s\\Sample.exe"' % BARE_DIR
        result = wine.start_job("without-runtime", cmdline).wait(timeout=120)
        print()
        print("2. " + cmdline + "   (no runtime beside it, none installed)")
        for d in wine.dialogs():
            show("message box:", "[%s] %s" % (d["caption"].decode(CODEPAGE), d["text"].decode(CODEPAGE)))
        # The shell hands the address to the browser on its own time.
        deadline = time.time() + 10
        while not wine.pages() and time.time() < deadline:
            time.sleep(0.2)
        for _, page in wine.pages():
            show("page opened:", page)
        show("launcher exit code:", result["exit"])
    print()
    ok = bool(rec) and result["exit"] == 1 and bool(wine.pages())
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
