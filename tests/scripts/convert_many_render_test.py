#!/usr/bin/python3
"""convert_many_render_test.py OUTLINE_EXTRUDE SOURCE_DIR

Runs scripts/convert-many, the wrapper of outline-extrude-batch (found beside
OUTLINE_EXTRUDE), on three good tables and a bad one, two processes at a time, with a
display: every good table leaves its 58 files, the bad table leaves none, and its
status is reported, decoded, for it alone. Renders three tables (run it under
outline-extrude-with-display).
"""
import itertools
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

GoodTables = ("building.csv", "l_shape.csv", "u_shape.csv")
BadTable = "header_only.csv"


def outputs_of(table):
    """The 4 mesh files and 54 pictures a converted table leaves, by name."""
    base = table[:-4] + "_3D"
    views = ["".join(view) for view in itertools.product(
        ("-30x", "-00x", "+30x"), ("-30y", "-00y", "+30y"), ("-30z", "-00z", "+30z"))]
    return {base + suffix for suffix in (".stl", ".ply", ".vtk", ".vtp")} | \
           {base + view + picture for view in views for picture in (".jpg", ".png")}


class ConvertManyRenderTest(unittest.TestCase):
    def test_bad_table_fails_alone(self):
        self.assertTrue(os.environ.get("DISPLAY"), "run under outline-extrude-with-display")
        work = Path(tempfile.mkdtemp(prefix="convert-many-"))
        self.addCleanup(shutil.rmtree, work)
        for table in GoodTables:
            shutil.copy(Source / "examples" / table, work / table)
        (work / BadTable).write_text("x,y,z,z2,group,r1,g1,b1,r2,g2,b2\n")

        tables = [GoodTables[0], BadTable, *GoodTables[1:]]
        result = subprocess.run(
            [Source / "scripts" / "convert-many", "-j", "2", "-x", Program, *tables],
            cwd=work, capture_output=True, text=True)

        self.assertEqual(result.returncode, 1, result.stderr)
        expected = set(tables) | set().union(*map(outputs_of, GoodTables))
        self.assertEqual({p.name for p in work.iterdir()}, expected)
        # One line per table and the summary; the checker's findings come between them.
        lines = [line for line in result.stdout.splitlines()
                 if not re.match(r"[^:]+:[0-9]+: (warning|note): ", line)]
        self.assertEqual(sorted(line.split(":")[0] for line in lines[:4]), sorted(tables))
        for table in GoodTables:
            self.assertRegex(result.stdout, rf"(?m)^{table}: ok, 58 files, ")
        self.assertIn(f"{BadTable}: failed at stage 4: no outline could be built (exit -104), "
                      "1 check warning", lines[:4])
        self.assertRegex(lines[4], r"^summary: 3 converted, 1 failed, 0 skipped, ")


if __name__ == "__main__":
    Program, Source = os.path.abspath(sys.argv[1]), Path(sys.argv[2]).resolve()
    unittest.main(argv=sys.argv[:1], verbosity=2)
