#!/usr/bin/python3
"""shader_cache_test.py OUTLINE_EXTRUDE_WITH_DISPLAY OUTLINE_EXTRUDE_BATCH

A service account whose home is /nonexistent (nobody, started with setpriv; root only,
skipped otherwise) gets a shader cache it can write from outline-extrude-with-display
and from the batch: MESA_SHADER_CACHE_DIR reaches the command (a stand-in converter for
the batch) set to the account's own 0700 folder in TMPDIR, with one note on standard
error, and a second run takes the same folder. A writable cache home needs no note and
changes nothing; a cache switched off is left alone.
"""
import os
import stat
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

WithDisplay, Batch = (os.path.abspath(program) for program in sys.argv[1:3])
Nobody = 65534
Note = ("note: cannot write Mesa's shader cache /nonexistent/.cache/mesa_shader_cache, "
        "so the converters keep it in ")
# Writes the cache folder it was given to the file "cache" beside its table.
StandInConverter = '#!/bin/sh\nprintf %s "${MESA_SHADER_CACHE_DIR-unset}" >"${1%/*}/cache"\n'


@unittest.skipUnless(os.geteuid() == 0, "needs root to run as nobody")
class ServiceAccount(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="shader_cache_")
        self.work = Path(self.scratch.name)
        os.chmod(self.work, 0o1777)  # the account's temporary directory
        self.private = self.work / f"outline-extrude-shader-cache-{Nobody}"

    def tearDown(self):
        self.scratch.cleanup()

    def run_as_nobody(self, command, **variables):
        environment = {"PATH": os.environ["PATH"], "HOME": "/nonexistent",
                       "TMPDIR": str(self.work), **variables}
        if "DISPLAY" in os.environ:
            environment["DISPLAY"] = os.environ["DISPLAY"]
        return subprocess.run(["setpriv", f"--reuid={Nobody}", f"--regid={Nobody}",
                               "--clear-groups", *command], env=environment, cwd=self.work,
                              capture_output=True, text=True, timeout=120)

    def assert_private_folder(self):
        status = self.private.lstat()
        self.assertTrue(stat.S_ISDIR(status.st_mode))
        self.assertEqual(status.st_uid, Nobody)
        self.assertEqual(stat.S_IMODE(status.st_mode), 0o700)

    def test_with_display_gives_the_command_a_private_cache(self):
        print_cache = [WithDisplay, "sh", "-c", 'printf %s "$MESA_SHADER_CACHE_DIR"']
        for run in ("first", "second"):
            with self.subTest(run):
                result = self.run_as_nobody(print_cache)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, str(self.private))
                self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
                self.assertIn("outline-extrude-with-display: " + Note + str(self.private) + "\n",
                              result.stderr)
        self.assert_private_folder()

    def test_batch_gives_the_converters_a_private_cache(self):
        maps = self.work / "maps"
        maps.mkdir(mode=0o777)
        os.chmod(maps, 0o777)
        (maps / "site.csv").write_text("x,y,z,z2\n0,0,0,1\n1,0,0,1\n0,1,0,1\n")
        converter = self.work / "stand-in"
        converter.write_text(StandInConverter)
        converter.chmod(0o755)
        result = self.run_as_nobody([Batch, "--no-check", "--converter", str(converter),
                                     "maps"])
        self.assertEqual((maps / "cache").read_text(), str(self.private), result.stderr)
        self.assertEqual(result.stderr.count("outline-extrude-batch: " + Note), 1, result.stderr)
        self.assert_private_folder()

    def test_usable_or_switched_off_cache_is_left_alone(self):
        cache_home = self.work / "cache-home"
        cache_home.mkdir()
        os.chown(cache_home, Nobody, Nobody)
        print_cache = [WithDisplay, "sh", "-c", 'printf %s "${MESA_SHADER_CACHE_DIR-unset}"']
        for name, variables in (("CacheHome", {"XDG_CACHE_HOME": str(cache_home)}),
                                ("SwitchedOff", {"MESA_SHADER_CACHE_DISABLE": "true"})):
            with self.subTest(name):
                result = self.run_as_nobody(print_cache, **variables)
                self.assertEqual(result.stdout, "unset")
                self.assertNotIn("shader cache", result.stderr)
        self.assertFalse(self.private.exists())


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
