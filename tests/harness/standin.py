"""The stand-in runtime (tests/e2e: fake_runtime.c, fake_java_launcher.c, fake_jvm.c)
laid out as a runtime home, in the shape a kind names:

    JAVAW       today's runtimes (Java 7 and later): bin\\javaw.exe and
                bin\\java.exe importing bin\\jli.dll, bin\\java.dll,
                bin\\server\\jvm.dll, and a release file with JAVA_VERSION
    JAVAW_BARE  the same without the release file
    JAVAW_OLD   a runtime before Java 7: bin\\javaw.exe alone, one
                self-contained program (fake_javaw.exe)
    OTHER_JLI   a runtime whose jli.dll has the other bitness: bin\\jli.dll
                from the other Windows build (beside bin\\java.dll and
                bin\\server\\jvm.dll), bin\\javaw.exe the self-contained
                program of this build, so that a spawned start still runs
    NOT_EXE     bin\\javaw.exe is a text file
    NO_BIN      the home directory alone

The files come from a Windows build's tests/e2e directory, which holds
jli.dll, jvm.dll, javaw.exe, java.exe and fake_javaw.exe.
"""

import os
import shutil

JAVAW = "javaw"
JAVAW_BARE = "javaw-bare"
JAVAW_OLD = "javaw-old"
OTHER_JLI = "other-jli"
NOT_EXE = "text"
NO_BIN = "empty"

# JAVA_VERSION of the release file a home gets unless told otherwise.
RELEASE_VERSION = "17.0.9"

# Build file -> the places it takes in a home of today's shape.
TODAY = {"javaw.exe": [r"bin\javaw.exe"], "java.exe": [r"bin\java.exe"], "jli.dll": [r"bin\jli.dll"],
         "jvm.dll": [r"bin\java.dll", r"bin\server\jvm.dll"]}


def release_text(version):
    return 'IMPLEMENTOR="Tovemira e2e"\r\nJAVA_VERSION="%s"\r\n' % version


def lay_out(home, kind, build_dir, version=RELEASE_VERSION, other_build_dir=None):
    """Lays out the runtime home `home` (a local path) as `kind`, with the
    stand-in's files from `build_dir` (OTHER_JLI: its jli.dll from
    `other_build_dir`, a Windows build of the other architecture)."""
    os.makedirs(home, exist_ok=True)
    if kind == NO_BIN:
        return
    bin_dir = os.path.join(home, "bin")
    os.makedirs(bin_dir, exist_ok=True)
    if kind in (JAVAW, JAVAW_BARE):
        for name, places in TODAY.items():
            for place in places:
                target = os.path.join(home, *place.split("\\"))
                os.makedirs(os.path.dirname(target), exist_ok=True)
                shutil.copy(os.path.join(build_dir, name), target)
        if kind == JAVAW:
            with open(os.path.join(home, "release"), "w", newline="") as f:
                f.write(release_text(version))
    elif kind == OTHER_JLI:
        shutil.copy(os.path.join(build_dir, "fake_javaw.exe"), os.path.join(bin_dir, "javaw.exe"))
        shutil.copy(os.path.join(other_build_dir, "jli.dll"), os.path.join(bin_dir, "jli.dll"))
        for place in TODAY["jvm.dll"]:
            target = os.path.join(home, *place.split("\\"))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copy(os.path.join(other_build_dir, "jvm.dll"), target)
    elif kind == JAVAW_OLD:
        shutil.copy(os.path.join(build_dir, "fake_javaw.exe"), os.path.join(bin_dir, "javaw.exe"))
    elif kind == NOT_EXE:
        with open(os.path.join(bin_dir, "javaw.exe"), "w") as f:
            f.write("not a program\n")
    else:
        raise ValueError("unknown runtime kind %r" % kind)
