#!/usr/bin/python3
"""Copies what a cross-built Qt program loads beside it, as windeployqt would:
the QML modules its views import, the platform, style, image and TLS plugins,
and every DLL those and the program import (found in the prefix or the mingw
runtime), followed through their own imports."""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys

MINGW = "x86_64-w64-mingw32"
PLUGINS = [
    "platforms/qwindows.dll",
    "platforms/qoffscreen.dll",
    "styles/qwindowsvistastyle.dll",
    "imageformats/qsvg.dll",
    "imageformats/qjpeg.dll",
    "imageformats/qico.dll",
    "imageformats/qgif.dll",
    "iconengines/qsvgicon.dll",
    "tls/qschannelbackend.dll",
    "tls/qcertonlybackend.dll",
]


def runtime_dirs():
    dirs = []
    for tool in ("gcc-posix", "g++-posix"):
        out = subprocess.run([f"{MINGW}-{tool}", "-print-libgcc-file-name"],
                             capture_output=True, text=True, check=True).stdout.strip()
        dirs.append(os.path.dirname(out))
    dirs.append(f"/usr/{MINGW}/lib")
    dirs.append("/usr/lib/gcc/x86_64-w64-mingw32/12-posix")
    return dirs


def imports(path):
    out = subprocess.run([f"{MINGW}-objdump", "-p", path], capture_output=True,
                         text=True, check=True).stdout
    return re.findall(r"DLL Name: (\S+)", out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--prefix", required=True)
    ap.add_argument("--exe", required=True)
    ap.add_argument("--qml", required=True, help="folder of the program's own QML files")
    ap.add_argument("--dist", required=True)
    a = ap.parse_args()

    search = [os.path.join(a.prefix, "bin"), os.path.join(a.prefix, "lib")] + runtime_dirs()
    binaries = []  # files whose imports are followed

    shutil.copy2(a.exe, a.dist)
    binaries.append(os.path.join(a.dist, os.path.basename(a.exe)))

    for rel in PLUGINS:
        src = os.path.join(a.prefix, "plugins", rel)
        if not os.path.exists(src):
            print(f"deploy: no plugin {rel} in the prefix", file=sys.stderr)
            continue
        dst = os.path.join(a.dist, "plugins", rel)
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        shutil.copy2(src, dst)
        binaries.append(dst)

    # QML modules, as the QML import scanner of the build machine finds them.
    qml_root = os.path.join(a.prefix, "qml")
    scanner = "/usr/lib/qt6/libexec/qmlimportscanner"
    if not os.path.isdir(qml_root):
        print("deploy: the prefix has no QML modules: none copied", file=sys.stderr)
        entries = []
    else:
        entries = json.loads(subprocess.run([scanner, "-rootPath", a.qml, "-importPath", qml_root],
                         capture_output=True, text=True, check=True).stdout)
    modules = set()
    for entry in entries:
        path = entry.get("path")
        if entry.get("type") != "module" or not path or not path.startswith(qml_root):
            continue
        # The view runs the Basic style (QT_QUICK_CONTROLS_STYLE): the other
        # styles QtQuick.Controls names as optional imports are left out.
        style = re.match(r"QtQuick\.Controls\.([^.]+)", entry.get("name", ""))
        if style and style.group(1) not in ("Basic", "impl"):
            continue
        modules.add(os.path.relpath(path, qml_root))
    # Each module's own folder: its qmldir, plugin and QML files, and the
    # sub-folders that are not modules of their own.
    def own_files(src, dst):
        os.makedirs(dst, exist_ok=True)
        for name in os.listdir(src):
            s, d = os.path.join(src, name), os.path.join(dst, name)
            if os.path.isdir(s):
                if name != "designer" and not os.path.exists(os.path.join(s, "qmldir")):
                    own_files(s, d)
            elif not name.endswith((".qmltypes", ".debug")):
                shutil.copy2(s, d)
    for mod in sorted(modules):
        own_files(os.path.join(qml_root, mod), os.path.join(a.dist, "qml", mod))
    for base, _, files in os.walk(os.path.join(a.dist, "qml")):
        binaries += [os.path.join(base, f) for f in files if f.endswith(".dll")]

    # DLLs: the ones found in the prefix or the runtime folders; the rest are the system's.
    copied = set()
    while binaries:
        for dll in imports(binaries.pop()):
            key = dll.lower()
            if key in copied:
                continue
            for d in search:
                src = os.path.join(d, dll)
                if os.path.exists(src):
                    shutil.copy2(src, os.path.join(a.dist, dll))
                    copied.add(key)
                    binaries.append(os.path.join(a.dist, dll))
                    break
    # Debugging symbols stay in the build folder.
    for base, _, files in os.walk(a.dist):
        for f in files:
            if f.lower().endswith((".dll", ".exe")):
                subprocess.run([f"{MINGW}-strip", "--strip-unneeded", os.path.join(base, f)], check=True)
    print("deploy: " + ", ".join(sorted(copied)))
    print("deploy: qml " + (", ".join(sorted(modules)) or "none"))


if __name__ == "__main__":
    main()
