#!/usr/bin/python3
"""The Windows build's helpers: the built prefix unpacked from its archive, the
source entries made from the machine's own, and the smoke test's screenshot
helper, which must signal and wait for only the program it started."""
import fcntl
import hashlib
import os
import shutil
import signal
import subprocess
import sys
import tarfile
import tempfile
import textwrap
import time
import unittest

SRC = os.environ.get("VD_SOURCE_DIR") or os.path.abspath(os.path.join(os.path.dirname(__file__), "../.."))
WIN = os.path.join(SRC, "scripts", "windows")
PARTS = ["zlib", "libzip", "libxlsxwriter", "qtbase", "qtshadertools", "qtsvg", "qtdeclarative"]
BUILT_AT = "/root/.cache/vadovada-win"


def read(path, mode="r"):
    with open(path, mode) as f:
        return f.read()


def write(path, text, mode="w"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, mode) as f:
        f.write(text)


class UnpackPrefix(unittest.TestCase):
    """scripts/windows/unpack-prefix over a small archive laid out as the real one."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="vd-unpack-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        top = os.path.join(self.tmp, "pack", "vadovada-win")
        for p in PARTS:
            write(f"{top}/share/vadovada/built-{p}", "2026-12-01 in 60s\n")
        write(f"{top}/lib/pkgconfig/Qt6Core.pc",
              f"prefix={BUILT_AT}\nexec_prefix=${{prefix}}\nlibdir=${{prefix}}/lib\n")
        write(f"{top}/lib/Qt6Core.prl", f"QMAKE_PRL_LIBS = {BUILT_AT}/lib/libQt6EntryPoint.a -lws2_32\n")
        write(f"{top}/lib/cmake/Qt6/qt.toolchain.cmake",
              f'set(__qt_initially_configured_toolchain_file "{BUILT_AT}/share/vadovada/mingw-w64.cmake")\n')
        # A DLL's debug strings name the path too; binaries are left as they are.
        self.dll = b"MZ\x90\x00\x03\x00\x00\x00" + BUILT_AT.encode() + b"\x00\xff\xfe"
        write(f"{top}/bin/Qt6Core.dll", self.dll, "wb")
        self.archive = os.path.join(self.tmp, "vendor", "vadovada-win-qt6.4.2-mingw-w64.tar.xz")
        os.makedirs(os.path.dirname(self.archive))
        with tarfile.open(self.archive, "w:xz") as t:
            t.add(top, arcname="vadovada-win")
        digest = hashlib.sha256(read(self.archive, "rb")).hexdigest()
        write(os.path.join(self.tmp, "vendor", "SHA256SUMS"), f"{digest}  {os.path.basename(self.archive)}\n")

    def run_unpack(self, prefix):
        env = dict(os.environ, VD_WIN_PREFIX=prefix, VD_WIN_ARCHIVE=self.archive)
        return subprocess.run([os.path.join(WIN, "unpack-prefix")], env=env, capture_output=True, text=True)

    def test_unpacked_elsewhere_the_recorded_path_is_rewritten(self):
        # A prefix whose path holds characters special to sed.
        prefix = os.path.join(self.tmp, "home", "a&b|c.d", "vadovada-win")
        r = self.run_unpack(prefix)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        pc = read(f"{prefix}/lib/pkgconfig/Qt6Core.pc")
        self.assertIn(f"prefix={prefix}\n", pc)
        self.assertEqual(read(f"{prefix}/lib/Qt6Core.prl"),
                         f"QMAKE_PRL_LIBS = {prefix}/lib/libQt6EntryPoint.a -lws2_32\n")
        self.assertIn(f'"{prefix}/share/vadovada/mingw-w64.cmake"',
                      read(f"{prefix}/lib/cmake/Qt6/qt.toolchain.cmake"))
        self.assertEqual(read(f"{prefix}/bin/Qt6Core.dll", "rb"), self.dll)
        self.assertIn("3 text files rewritten", r.stdout)
        for p in PARTS:
            self.assertTrue(os.path.isfile(f"{prefix}/share/vadovada/built-{p}"), p)
        # Whole now: a second run leaves it alone.
        os.remove(self.archive)
        r = self.run_unpack(prefix)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("complete", r.stdout)

    def test_at_the_path_it_was_built_at_nothing_is_rewritten(self):
        # Only the text files that name another path change: here none.
        prefix = os.path.join(self.tmp, "same")
        subprocess.run(["sed", "-i", f"s|{BUILT_AT}|{prefix}|", os.path.join(self.tmp, "pack/vadovada-win/lib/pkgconfig/Qt6Core.pc")], check=True)
        shutil.rmtree(os.path.join(self.tmp, "pack/vadovada-win/lib/cmake"))
        os.remove(os.path.join(self.tmp, "pack/vadovada-win/lib/Qt6Core.prl"))
        with tarfile.open(self.archive, "w:xz") as t:
            t.add(os.path.join(self.tmp, "pack/vadovada-win"), arcname="vadovada-win")
        digest = hashlib.sha256(read(self.archive, "rb")).hexdigest()
        write(os.path.join(self.tmp, "vendor", "SHA256SUMS"), f"{digest}  {os.path.basename(self.archive)}\n")
        r = self.run_unpack(prefix)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("0 text files rewritten", r.stdout)

    def test_a_bad_checksum_unpacks_nothing(self):
        with open(self.archive, "r+b") as f:
            f.seek(40)
            f.write(b"\x00\x00\x00\x00")
        prefix = os.path.join(self.tmp, "p")
        r = self.run_unpack(prefix)
        self.assertEqual(r.returncode, 4, r.stdout + r.stderr)
        self.assertIn("does not match", r.stdout)
        self.assertFalse(os.path.exists(os.path.join(prefix, "share")))

    def test_no_line_for_the_archive_is_a_bad_checksum(self):
        write(os.path.join(self.tmp, "vendor", "SHA256SUMS"), "0" * 64 + "  another.tar.xz\n")
        r = self.run_unpack(os.path.join(self.tmp, "p"))
        self.assertEqual(r.returncode, 4, r.stdout + r.stderr)
        self.assertIn("no line for it", r.stdout)

    def test_no_archive(self):
        os.remove(self.archive)
        r = self.run_unpack(os.path.join(self.tmp, "p"))
        self.assertEqual(r.returncode, 3, r.stdout + r.stderr)

    def test_an_incomplete_prefix_is_left_as_it_is(self):
        # The toolchain has built qtbase and goes on with the rest.
        prefix = os.path.join(self.tmp, "building")
        write(f"{prefix}/share/vadovada/built-qtbase", "x\n")
        write(f"{prefix}/lib/libQt6Core.a", "half\n")
        r = self.run_unpack(prefix)
        self.assertEqual(r.returncode, 5, r.stdout + r.stderr)
        self.assertIn("qtdeclarative", r.stdout)
        self.assertEqual(sorted(os.listdir(f"{prefix}/share/vadovada")), ["built-qtbase"])
        self.assertEqual(read(f"{prefix}/lib/libQt6Core.a"), "half\n")

    def test_a_prefix_being_built_is_left_as_it_is(self):
        prefix = os.path.join(self.tmp, "locked")
        os.makedirs(prefix)
        # The lock the toolchain holds while it builds, held here.
        lock = open(prefix + ".lock", "w")
        self.addCleanup(lock.close)
        fcntl.flock(lock, fcntl.LOCK_EX)
        r = self.run_unpack(prefix)
        self.assertEqual(r.returncode, 5, r.stdout + r.stderr)
        self.assertEqual(os.listdir(prefix), [])

    def test_a_folder_that_is_no_prefix_is_never_moved(self):
        prefix = os.path.join(self.tmp, "mine")
        write(f"{prefix}/notes.txt", "the user's own\n")
        r = self.run_unpack(prefix)
        self.assertEqual(r.returncode, 5, r.stdout + r.stderr)
        self.assertEqual(os.listdir(prefix), ["notes.txt"])


class DebSrcEntries(unittest.TestCase):
    """scripts/windows/deb-src-entries over the forms apt reads."""

    def setUp(self):
        self.apt = tempfile.mkdtemp(prefix="vd-apt-")
        self.addCleanup(shutil.rmtree, self.apt, True)

    def entries(self, form):
        r = subprocess.run([os.path.join(WIN, "deb-src-entries"), form, self.apt], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout

    def test_each_binary_stanza_copied_as_source(self):
        # Debian 12's own file, a stanza with an inline key, one that already
        # lists deb-src, a disabled one; and our own output file, never read.
        write(f"{self.apt}/sources.list.d/debian.sources", textwrap.dedent("""\
            Types: deb
            # http://snapshot.debian.org/archive/debian/20250520T000000Z
            URIs: http://mirror.example/debian
            Suites: bookworm bookworm-updates
            Components: main
            Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

            Types: deb
            URIs: http://mirror.example/debian-security
            Suites: bookworm-security
            Components: main
            Signed-By:
             -----BEGIN PGP PUBLIC KEY BLOCK-----
             .
             mQINBGPL0BUBEADmW5NdOOHwPIJlgPu6JDcKw/NZJPR8lsD9K7UgrDvQQPWO0Pmq
             -----END PGP PUBLIC KEY BLOCK-----
            """))
        write(f"{self.apt}/sources.list.d/both.sources",
              "Types: deb deb-src\nURIs: http://both.example/debian\nSuites: bookworm\nComponents: main\n\n"
              "Types: deb\nEnabled: no\nURIs: http://off.example/debian\nSuites: bookworm\nComponents: main\n")
        write(f"{self.apt}/sources.list.d/vadovada-deb-src.sources",
              "Types: deb-src\nURIs: http://old.example/debian\nSuites: bookworm\nComponents: main\n")
        write(f"{self.apt}/sources.list.d/nodesource.sources.disabled",
              "Types: deb\nURIs: https://deb.nodesource.example/node_20.x\nSuites: nodistro\nComponents: main\n")
        self.assertEqual(self.entries("sources"), textwrap.dedent("""\
            Types: deb-src
            URIs: http://mirror.example/debian
            Suites: bookworm bookworm-updates
            Components: main
            Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

            Types: deb-src
            URIs: http://mirror.example/debian-security
            Suites: bookworm-security
            Components: main
            Signed-By:
             -----BEGIN PGP PUBLIC KEY BLOCK-----
             .
             mQINBGPL0BUBEADmW5NdOOHwPIJlgPu6JDcKw/NZJPR8lsD9K7UgrDvQQPWO0Pmq
             -----END PGP PUBLIC KEY BLOCK-----

            """))
        self.assertEqual(self.entries("list"), "")

    def test_one_line_entries(self):
        write(f"{self.apt}/sources.list", textwrap.dedent("""\
            # deb http://commented.example/debian bookworm main
            deb [arch=amd64 signed-by=/usr/share/keyrings/a.gpg] http://mirror.example/debian bookworm main contrib
            deb http://mirror.example/debian bookworm-updates main
            deb-src http://mirror.example/debian bookworm-updates main
            """))
        write(f"{self.apt}/sources.list.d/security.list", "deb http://security.example/debian-security bookworm-security main\n")
        write(f"{self.apt}/sources.list.d/cloud.list.disabled-by-farm", "deb https://cloud.example/apt sdk main\n")
        self.assertEqual(self.entries("list"),
                         "deb-src [arch=amd64 signed-by=/usr/share/keyrings/a.gpg] http://mirror.example/debian bookworm main contrib\n"
                         "deb-src http://security.example/debian-security bookworm-security main\n")
        self.assertEqual(self.entries("sources"), "")


# A stand-in for a Wine process: Python under a name starting with "wine" (what
# the smoke test's helper looks for below the process it is given), noting
# each SIGCONT it gets. It also serves as a decoy elsewhere under the program's
# own name.
CHILD = textwrap.dedent("""\
    import signal, sys, time
    note = sys.argv[1]
    def resumed(*_):
        with open(note, "a") as f:
            f.write("resumed\\n")
    signal.signal(signal.SIGCONT, resumed)
    open(note, "a").close()
    time.sleep(float(sys.argv[2]))
    """)


class SmokeShots(unittest.TestCase):
    """smoke_tools.py shots: it holds still and waits for only the program
    below the process it is given."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="vd-shots-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.procs = []
        self.script = os.path.join(self.tmp, "child.py")
        write(self.script, CHILD)
        base = os.path.realpath(sys.executable)
        self.wine = os.path.join(self.tmp, "wine64-preloader")
        self.exe = os.path.join(self.tmp, "vadovada.exe")
        for copy in (self.wine, self.exe):
            shutil.copy(base, copy)
        self.env = dict(os.environ, PYTHONHOME=sys.base_prefix, DISPLAY=":none")

    def tearDown(self):
        # Each started in a session of its own: all it started goes with it.
        for p in self.procs:
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            p.wait()

    def start(self, argv):
        p = subprocess.Popen(argv, env=self.env, start_new_session=True)
        self.procs.append(p)
        return p

    def wait_file(self, path):
        for _ in range(200):
            if os.path.exists(path):
                return
            time.sleep(0.05)
        self.fail(f"{path} never written")

    def shots(self, root, log, *rules):
        return subprocess.run([sys.executable, os.path.join(WIN, "smoke_tools.py"), "shots", str(root), log,
                               self.tmp, *rules], env=dict(os.environ, DISPLAY=":none"),
                              capture_output=True, text=True, timeout=60)

    def test_only_the_program_it_started_is_held(self):
        ours, other = os.path.join(self.tmp, "ours"), os.path.join(self.tmp, "other")
        # Ours as the smoke test starts it: a shell, timeout, then Wine.
        root = self.start(["sh", "-c", f'timeout 60 "{self.wine}" "{self.script}" "{ours}" 8; :'])
        # Another run's program beside it, under the program's name and Wine's.
        self.start([self.exe, self.script, other, "30"])
        self.start([self.wine, self.script, other + "-wine", "30"])
        for note in (ours, other, other + "-wine"):
            self.wait_file(note)
        log = os.path.join(self.tmp, "app.log")
        write(log, "SCRIPT paso 1 wait_pieces: OK\n")
        t0 = time.monotonic()
        r = self.shots(root.pid, log, "wait_pieces: OK=pantalla")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("pantalla.png", r.stdout)
        # Every try at the screenshot held ours and let it go on again...
        self.assertGreaterEqual(read(ours).count("resumed"), 1)
        # ...and never touched the other run's processes.
        self.assertEqual(read(other), "")
        self.assertEqual(read(other + "-wine"), "")
        self.assertLess(time.monotonic() - t0, 20)

    def test_ends_when_its_program_ends_though_others_of_the_name_run(self):
        other = os.path.join(self.tmp, "other")
        self.start([self.exe, self.script, other, "60"])
        self.wait_file(other)
        root = self.start(["sh", "-c", "sleep 1"])
        log = os.path.join(self.tmp, "app.log")
        write(log, "INICIANDO VA DOVADA\n")
        t0 = time.monotonic()
        r = self.shots(root.pid, log, "never logged=pantalla")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertLess(time.monotonic() - t0, 10)
        self.assertEqual(read(other), "")

    def test_ended_while_holding_its_program_it_lets_it_go(self):
        ours = os.path.join(self.tmp, "ours")
        root = self.start(["sh", "-c", f'"{self.wine}" "{self.script}" "{ours}" 30; :'])
        self.wait_file(ours)
        log = os.path.join(self.tmp, "app.log")
        write(log, "SCRIPT paso 1 wait_pieces: OK\n")
        helper = subprocess.Popen([sys.executable, os.path.join(WIN, "smoke_tools.py"), "shots", str(root.pid), log,
                                   self.tmp, "wait_pieces: OK=pantalla"], env=dict(os.environ, DISPLAY=":none"),
                                  start_new_session=True)
        self.procs.append(helper)
        time.sleep(1.0)
        helper.terminate()
        helper.wait(timeout=10)
        wine = [int(p) for p in os.listdir("/proc") if p.isdigit() and self.is_child(int(p), root.pid)]
        self.assertEqual(len(wine), 1)
        with open(f"/proc/{wine[0]}/stat") as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
        self.assertNotEqual(state, "T", "left stopped")

    @staticmethod
    def is_child(pid, parent):
        try:
            with open(f"/proc/{pid}/stat") as f:
                return int(f.read().rsplit(")", 1)[1].split()[1]) == parent
        except OSError:
            return False


if __name__ == "__main__":
    unittest.main(verbosity=2)
