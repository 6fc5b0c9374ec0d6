#!/usr/bin/python3
"""batch_command_render_test.py OUTLINE_EXTRUDE_BATCH SOURCE_DIR

Runs outline-extrude-batch with the real converter beside it and no display, so that
it renders under its own private Xvfb: a good table leaves its 58 files, a bad one
fails alone with its stage decoded; --skip-done then converts only the bad one again;
SIGTERM in the middle of a table stops the converter and the display (status 143); and
a double Ctrl-C in the middle of a table leaves no temporary file. Renders one small
table, and parts of another.
"""
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

from batch_processes import alive, children_of

Duration = r"(\d+\.\d s|\d+ min \d\d s|\d+ h \d\d min)"  # a loaded machine takes minutes
# A converter's temporary file: FOLDER/.STEM.XXXXXX.EXT.
TemporaryName = re.compile(r"^\..*\.[A-Za-z0-9]{6}\.(stl|ply|vtk|vtp|jpg|png)$")


class BatchCommandRenderTest(unittest.TestCase):
    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="batch-command-render-"))
        self.addCleanup(shutil.rmtree, self.work)
        self.environment = {k: v for k, v in os.environ.items() if k != "DISPLAY"}

    def test_converts_then_resumes(self):
        maps = self.work / "maps"
        maps.mkdir()
        shutil.copy(Source / "examples" / "u_shape.csv", maps / "u_shape.csv")
        (maps / "header_only.csv").write_text("x,y,z,z2,group,r1,g1,b1,r2,g2,b2\n")

        first = subprocess.run([Program, "-j", "2", "--no-check", "maps"], cwd=self.work,
                               capture_output=True, text=True, env=self.environment)

        self.assertEqual(first.returncode, 1, first.stderr)
        lines = first.stdout.splitlines()
        self.assertEqual(lines[0], "maps/header_only.csv: failed at stage 4: "
                                   "no outline could be built (exit -104)")
        self.assertRegex(lines[1], rf"^maps/u_shape\.csv: ok, 58 files, {Duration}$")
        self.assertRegex(lines[2], r"^summary: 1 converted, 1 failed, 0 skipped, ")
        made = sorted(p.name for p in maps.iterdir())
        self.assertEqual(len(made), 2 + 58)
        self.assertEqual([name for name in made if name.startswith("header_only")],
                         ["header_only.csv"])

        again = subprocess.run([Program, "--skip-done", "--no-check", "maps"], cwd=self.work,
                               capture_output=True, text=True, env=self.environment)
        self.assertEqual(again.returncode, 1, again.stderr)
        self.assertEqual(again.stdout.splitlines()[:2], [  # skipped tables are told at once
            "maps/u_shape.csv: skipped, its 58 files are up to date",
            "maps/header_only.csv: failed at stage 4: no outline could be built (exit -104)"])

    def test_sigterm_mid_table_stops_converter_and_display(self):
        shutil.copy(Source / "examples" / "block.csv", self.work / "block.csv")
        batch = subprocess.Popen([Program, "--no-check", "block.csv"], cwd=self.work,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                 env=self.environment)
        deadline = time.monotonic() + 120
        while not (self.work / "block_3D.vtp").exists() and time.monotonic() < deadline:
            time.sleep(0.05)
        children = children_of(batch.pid)
        batch.send_signal(signal.SIGTERM)
        stdout, stderr = batch.communicate(timeout=60)

        self.assertEqual(batch.returncode, 143, stderr)
        self.assertEqual(sorted(name for _, name in children), ["Xvfb", "outline-extrude"])
        time.sleep(0.2)
        self.assertFalse([pid for pid, _ in children if alive(pid)])
        self.assertRegex(stdout, rf"^block\.csv: stopped after {Duration}, not converted\n"
                                 r"summary: 0 converted, 0 failed, 0 skipped, 1 stopped, ")


    def test_double_interrupt_leaves_no_temporary_file(self):
        # A second Ctrl-C within milliseconds sent SIGKILL before the converter's own
        # handler had removed its temporary file (1 round in 3 left a hidden file).
        shutil.copy(Source / "examples" / "block.csv", self.work / "block.csv")
        for round_number in range(3):
            with self.subTest(round=round_number):
                for made in self.work.glob("block_3D*"):
                    made.unlink()
                batch = subprocess.Popen([Program, "--no-check", "block.csv"], cwd=self.work,
                                         stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                         text=True, env=self.environment)
                deadline = time.monotonic() + 120
                while not (self.work / "block_3D.vtp").exists() and time.monotonic() < deadline:
                    time.sleep(0.01)
                time.sleep(random.uniform(0, 0.3))  # somewhere among the pictures
                batch.send_signal(signal.SIGINT)
                time.sleep(0.001)
                batch.send_signal(signal.SIGINT)
                stdout, stderr = batch.communicate(timeout=60)

                self.assertEqual(batch.returncode, 130, stderr)
                self.assertRegex(stdout, r"^block\.csv: stopped after ")
                self.assertEqual([p.name for p in self.work.iterdir() if TemporaryName.match(p.name)],
                                 [])


if __name__ == "__main__":
    Program, Source = os.path.abspath(sys.argv[1]), Path(sys.argv[2]).resolve()
    unittest.main(argv=sys.argv[:1], verbosity=2)
