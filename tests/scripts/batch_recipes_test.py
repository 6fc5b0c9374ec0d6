#!/usr/bin/python3
"""batch_recipes_test.py OUTLINE_EXTRUDE SOURCE_DIR

Runs the documented batch recipes (xargs -P, GNU parallel with a job log, GNU parallel
over --sshlogin with the local login ":", the Slurm array script) exactly as a user
types them, over two good tables and a bad one, and checks that every table reports
its own status and that the bad one stops nothing else. No display is given, so a good
table stops at its first picture (status 147) after its four mesh files: the recipes'
plumbing is what is tested here; convert_many_render_test.py renders. The Slurm script
runs the converter through the outline-extrude-with-display beside it, here a stand-in
that only notes its command and runs it; scripts/test-slurm runs the real one.
"""
import csv
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

GoodTables = ("l_shape.csv", "u_shape.csv")
BadTable = "header_only.csv"
# Statuses of a single table: 147 = -109 (no display for the first .jpg),
# 152 = -104 (no outline to build).
ExpectedStatus = {"l_shape.csv": 147, "u_shape.csv": 147, BadTable: 152}
MeshSuffixes = (".stl", ".ply", ".vtk", ".vtp")


class BatchRecipesTest(unittest.TestCase):
    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="batch-recipes-"))
        self.maps = self.work / "maps"
        self.maps.mkdir()
        for table in GoodTables:
            shutil.copy(Source / "examples" / table, self.maps / table)
        (self.maps / BadTable).write_text("x,y,z,z2,group,r1,g1,b1,r2,g2,b2\n")
        # outline-extrude on the PATH, as after installing the package; no display.
        bin_dir = self.work / "bin"
        bin_dir.mkdir()
        (bin_dir / "outline-extrude").symlink_to(Program)
        self.display_log = self.work / "with-display.log"
        with_display = bin_dir / "outline-extrude-with-display"
        with_display.write_text(f'#!/bin/sh\necho "$*" >>"{self.display_log}"\nexec "$@"\n')
        with_display.chmod(0o755)
        self.environment = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        self.environment["PATH"] = f"{bin_dir}:{os.environ['PATH']}"

    def tearDown(self):
        shutil.rmtree(self.work)

    def shell(self, recipe, **environment):
        return subprocess.run(["bash", "-c", recipe], cwd=self.work, capture_output=True,
                              text=True, env={**self.environment, **environment})

    def assert_each_table_converted_alone(self):
        for table in GoodTables:
            for suffix in MeshSuffixes:
                self.assertTrue((self.maps / (table[:-4] + "_3D" + suffix)).is_file())
        self.assertEqual(sorted(p.name for p in self.maps.glob("header_only*")), [BadTable])

    def statuses_from_job_log(self, job_log):
        with open(self.work / job_log, newline="") as log:
            rows = list(csv.DictReader(log, delimiter="\t"))
        return {Path(row["Command"].split()[-1]).name: int(row["Exitval"]) for row in rows}

    def test_xargs_reports_each_failed_table(self):
        result = self.shell("""
            find maps -name '*.csv' -print0 |
              xargs -0 -n 1 -P 2 sh -c \\
                'outline-extrude "$1" || echo "$? $1"' sh""")
        reported = dict(line.split(" ", 1)[::-1] for line in result.stdout.splitlines())
        self.assertEqual({Path(t).name: int(s) for t, s in reported.items()}, ExpectedStatus)
        self.assert_each_table_converted_alone()

    def test_parallel_job_log_holds_each_status(self):
        result = self.shell(
            "parallel --will-cite -j 2 --joblog jobs.tsv outline-extrude ::: maps/*.csv")
        self.assertEqual(result.returncode, 3)  # GNU parallel: the number of failed jobs
        self.assertEqual(self.statuses_from_job_log("jobs.tsv"), ExpectedStatus)
        self.assert_each_table_converted_alone()

    def test_parallel_over_ssh_logins_with_the_local_login(self):
        result = self.shell("parallel --will-cite --sshlogin : --workdir . "
                            "--joblog jobs.tsv outline-extrude ::: maps/*.csv")
        self.assertEqual(result.returncode, 3, result.stderr)
        self.assertEqual(self.statuses_from_job_log("jobs.tsv"), ExpectedStatus)
        self.assert_each_table_converted_alone()

    def test_slurm_array_task_converts_its_line(self):
        (self.work / "tables.txt").write_text("maps/l_shape.csv\nDATA.CSV\n")
        script = Source / "scripts" / "slurm-convert.sbatch"
        cases = [  # task id, exit code, log line
            ("1", 147, "maps/l_shape.csv: failed at stage 9: a .jpg picture could not be written "
                       "(exit -109, status 147)"),
            ("2", 154, "DATA.CSV: failed at stage 2: the name does not end in .csv "
                       "(exit -102, status 154)"),
            ("3", 2, ""),
        ]
        for task, code, log in cases:
            with self.subTest(task=task):
                # A display name that cannot be opened, which the stand-in leaves as it
                # is: the program stops before rendering.
                result = self.shell(f"'{script}' tables.txt", SLURM_ARRAY_TASK_ID=task,
                                    DISPLAY=":65000")
                self.assertEqual(result.returncode, code, result.stderr)
                self.assertEqual(result.stdout.strip(), log)
        self.assertTrue((self.maps / "l_shape_3D.vtp").is_file())
        self.assertEqual(self.display_log.read_text().splitlines(),
                         ["outline-extrude maps/l_shape.csv", "outline-extrude DATA.CSV"])
        self.assertNotEqual(self.shell(f"'{script}' tables.txt").returncode, 0)

    def test_slurm_task_without_outline_extrude_with_display_says_so(self):
        if shutil.which("outline-extrude-with-display", path="/usr/bin:/bin"):
            self.skipTest("the package is installed: /usr/bin has outline-extrude-with-display")
        (self.work / "bin" / "outline-extrude-with-display").unlink()
        (self.work / "tables.txt").write_text("maps/l_shape.csv\n")
        script = Source / "scripts" / "slurm-convert.sbatch"
        result = self.shell(f"'{script}' tables.txt", SLURM_ARRAY_TASK_ID="1",
                            PATH=f"{self.work / 'bin'}:/usr/bin:/bin")
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr, "slurm-convert: no outline-extrude-with-display beside "
                                        "outline-extrude or on the PATH\n")

    def test_slurm_task_log_decodes_statuses_as_the_program_words_them(self):
        # A stand-in program exits with each status in turn; the stage meanings must be
        # those of src/names/stages.cpp.
        stand_in = self.work / "bin" / "exit-with-status"
        stand_in.write_text('#!/bin/sh\nexit "$STATUS"\n')
        stand_in.chmod(0o755)
        (self.work / "tables.txt").write_text("t.csv\n")
        cases = [(156 - stage, f"failed at stage {stage}: {meaning} "
                               f"(exit -{stage + 100}, status {156 - stage})")
                 for stage, meaning in StageMeanings().items()]
        cases += [(137, "killed by signal 9 (SIGKILL)"),
                  (127, "failed with status 127, which no stage gives "
                        "(the program or outline-extrude-with-display could not start)")]
        script = Source / "scripts" / "slurm-convert.sbatch"
        for status, log in cases:
            with self.subTest(status=status):
                result = self.shell(f"'{script}' tables.txt", SLURM_ARRAY_TASK_ID="1",
                                    DISPLAY=":65000", OUTLINE_EXTRUDE=str(stand_in),
                                    STATUS=str(status))
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertEqual(result.stdout.strip(), f"t.csv: {log}")


def StageMeanings():
    """{stage number: meaning} as src/names/stages.h numbers and src/names/stages.cpp words them."""
    names = Source / "src" / "names"
    numbers = dict(re.findall(r"constexpr int (\w+Stage) = (\d+);", (names / "stages.h").read_text()))
    meanings = re.findall(r'case (\w+Stage): return "([^"]+)";', (names / "stages.cpp").read_text())
    assert meanings and {name for name, _ in meanings} == set(numbers), "stages.h/.cpp changed shape"
    return {int(numbers[name]): meaning for name, meaning in meanings}


if __name__ == "__main__":
    Program, Source = os.path.abspath(sys.argv[1]), Path(sys.argv[2]).resolve()
    unittest.main(argv=sys.argv[:1], verbosity=2)
