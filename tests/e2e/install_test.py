"""cmake --install into a temporary prefix, the tree moved elsewhere, and the
main job run from there: the installed vexhost finds libvorrel.so, the module
and the plug-ins through its own tree, never through the build folder.

usage: install_test.py BUILD_DIR EXAMPLES
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD = None
EXAMPLES = None


def runpath(path):
    done = subprocess.run(["readelf", "-d", path], capture_output=True, text=True, check=True)
    for line in done.stdout.splitlines():
        if "RUNPATH" in line or "RPATH" in line:
            return line.split("[", 1)[1].rstrip("]")
    return ""


class InstallTest(unittest.TestCase):
    def setUp(self):
        self.top = tempfile.mkdtemp(prefix="install-", dir=os.environ.get("VEX_TEST_TMP") or None)
        self.addCleanup(shutil.rmtree, self.top, True)

    def test_installed_tree_works_after_a_move(self):
        first = os.path.join(self.top, "first")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", first], check=True, capture_output=True)
        moved = os.path.join(self.top, "moved")
        os.rename(first, moved)

        layout = ["bin/vexhost", "lib/libvorrel.so", "lib/vex/vexmgr.so", "lib/vex/qbxuserreg.so",
                  "lib/vex/qbxuserfile.so", "include/vex/msg.h", "include/vex/codes.h",
                  "lib/pkgconfig/vexmgr.pc", "lib/pkgconfig/vorrel.pc",
                  "share/man/man8/vexhost.8", "share/man/man3/vexmgr.3",
                  "share/doc/vex/docs/host.md"]
        for path in layout:
            with self.subTest(path=path):
                self.assertTrue(os.path.exists(os.path.join(moved, path)), path)

        for path in ["bin/vexhost", "lib/vex/vexmgr.so", "lib/vex/qbxuserreg.so"]:
            with self.subTest(runpath=path):
                found = runpath(os.path.join(moved, path))
                self.assertTrue(found.startswith("$ORIGIN"), found)
                self.assertNotIn(BUILD, found)

        # The main job from the moved tree, with the build folder out of reach by name.
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("VEXHOST_") and k != "LD_LIBRARY_PATH"}
        env["HOME"] = self.top
        vexhost = os.path.join(moved, "bin", "vexhost")
        home = os.path.join(self.top, "home")

        def run(*args):
            done = subprocess.run([vexhost, *args], env=env, capture_output=True, timeout=120)
            self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
            return done.stdout.decode()

        self.assertRegex(run("--version"), r"^vexhost \d+\.\d+\.\d+\n$")
        run("init", "--home", home, "--password-file", os.path.join(EXAMPLES, "demo-password"))
        run("deliver", "--home", home, os.path.join(EXAMPLES, "good_addlist.eml"))
        outbox = os.path.join(home, "outbox", "new")
        replies = os.listdir(outbox)
        self.assertEqual(len(replies), 1)
        with open(os.path.join(outbox, replies[0]), "rb") as f:
            self.assertIn(b"    Created list sales@example.com.\n", f.read())
        self.assertIn("user2@example.net", run("list", "show", "--home", home, "sales@example.com"))
        # libvorrel.so, the module and the plug-in came from the moved tree:
        # the loader names every file it opens.
        request = os.path.join(self.top, "again.eml")
        with open(os.path.join(EXAMPLES, "existing_list.eml"), "rb") as f, open(request, "wb") as out:
            out.write(f.read())
        done = subprocess.run([vexhost, "deliver", "--home", home, request], capture_output=True, timeout=120,
                              env=dict(env, LD_DEBUG="files"))
        self.assertEqual(done.returncode, 0, done.stderr[-2000:])
        loaded = set()
        for line in done.stderr.decode(errors="replace").splitlines():
            # "calling init: PATH" names each library the loader really opened.
            if "calling init:" in line and ("vorrel" in line or "vexmgr" in line or "qbxuser" in line):
                loaded.add(os.path.realpath(line.split("calling init:", 1)[1].strip()))
        real_moved = os.path.realpath(moved)
        self.assertTrue(any(p.endswith("/lib/vex/vexmgr.so") for p in loaded), loaded)
        # (init copied the plug-in into the home, from the tree: the build holds none of them.)
        real_home = os.path.realpath(home)
        for path in loaded:
            self.assertTrue(path.startswith((real_moved + os.sep, real_home + os.sep)), path)

        # pkg-config answers from wherever the tree is.
        if shutil.which("pkg-config"):
            pc_env = dict(env, PKG_CONFIG_PATH=os.path.join(moved, "lib", "pkgconfig"))
            done = subprocess.run(["pkg-config", "--cflags", "--libs", "vexmgr"], env=pc_env,
                                  capture_output=True, text=True, check=True)
            self.assertIn(os.path.join(moved, "lib", "pkgconfig", "..", "..", "include"), done.stdout)


def main():
    global BUILD, EXAMPLES
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    BUILD, EXAMPLES = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)


if __name__ == "__main__":
    main()
