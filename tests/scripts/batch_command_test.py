#!/usr/bin/python3
"""batch_command_test.py OUTLINE_EXTRUDE_BATCH

Runs the built outline-extrude-batch end to end with a stand-in converter and checker
(small shell scripts whose behaviour each table's first line picks), so that no table
renders: the table lines and their decoded failures, the check's warnings, the
--failed list, progress off a terminal (no control character) and on one, --skip-done,
usage errors and the exit statuses, and SIGINT / SIGTERM while converters run: status
130 / 143, the summary printed, no converter and no private Xvfb left running.
"""
import fcntl
import os
import pty
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest
from pathlib import Path

from batch_processes import alive, children_of

# A stand-in for outline-extrude: the table's first line says what to do. Every run
# appends "PID DISPLAY TABLE" to $STUB_LOG.
StubConverter = r"""#!/bin/sh
echo "$$ ${DISPLAY:-none} $1" >>"$STUB_LOG"
case $1 in *.csv) ;; *) exit 154 ;; esac
[ -f "$1" ] || exit 153
case $(head -n 1 "$1") in
  fail) echo "stub: no outline in $1" >&2; exit 152 ;;
  segv) kill -SEGV $$ ;;
  slow) exec sleep 120 ;;
esac
base=${1%.csv}_3D
for extension in .stl .ply .vtk .vtp; do : >"$base$extension"; done
for x in -30x -00x +30x; do for y in -30y -00y +30y; do for z in -30z -00z +30z; do
  : >"$base$x$y$z.jpg"; : >"$base$x$y$z.png"
done; done; done
"""

# A stand-in for outline-extrude-check: tables whose name holds "warn" get four
# warnings and a note, in the checker's compiler form.
StubChecker = r"""#!/bin/sh
case $1 in
  *warn*)
    for line in 2 5 9 14; do echo "$1:$line: warning: stub warning $line [stub]"; done
    echo "$1:3: note: stub note"
    echo "$1: 4 warnings"
    exit 1 ;;
esac
echo "$1: no warning"
"""

ControlCharacter = re.compile(r"[\x00-\x09\x0b-\x1f\x7f]")


def write_program(path, text):
    path.write_text(text)
    path.chmod(0o755)


class BatchCommandTest(unittest.TestCase):
    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="batch-command-"))
        self.addCleanup(shutil.rmtree, self.work)
        self.maps = self.work / "maps"
        self.maps.mkdir()
        self.converter = self.work / "stub-converter"
        self.checker = self.work / "stub-checker"
        write_program(self.converter, StubConverter)
        write_program(self.checker, StubChecker)
        self.log = self.work / "stub.log"
        self.environment = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        self.environment["STUB_LOG"] = str(self.log)
        self.environment["DISPLAY"] = os.environ.get("DISPLAY", ":65000")

    def table(self, name, first_line="ok"):
        (self.maps / name).write_text(first_line + "\n0,0,0\n")
        return f"maps/{name}"

    def command(self, *arguments, check=True):
        words = [Program, "--converter", str(self.converter)]
        if check:
            words += ["--checker", str(self.checker)]
        return words + list(arguments)

    def run_batch(self, *arguments, check=True, **options):
        return subprocess.run(self.command(*arguments, check=check), cwd=self.work,
                              capture_output=True, text=True, env=self.environment, **options)

    def stub_runs(self):
        if not self.log.exists():
            return []
        return [line.split(" ", 2) for line in self.log.read_text().splitlines()]

    def test_lines_warnings_failed_list_and_plain_progress(self):
        self.table("a.csv")
        self.table("b.csv", "fail")
        self.table("c.csv", "segv")
        self.table("warn.csv")
        (self.maps / "notes.txt").write_text("ok\n")  # named, so the converter judges it

        result = self.run_batch("-j", "2", "--failed", "failed.txt", "maps", "maps/notes.txt")

        self.assertEqual(result.returncode, 1, result.stderr)
        lines = result.stdout.splitlines()
        table_lines = sorted(line for line in lines[:-1] if not re.match(r"maps/\w+\.csv:\d+:", line))
        self.assertEqual(len(table_lines), 5, result.stdout)
        self.assertRegex(table_lines[0], r"^maps/a\.csv: ok, 58 files, \d+\.\d s$")
        self.assertEqual(table_lines[1],
                         "maps/b.csv: failed at stage 4: no outline could be built (exit -104)")
        self.assertEqual(table_lines[2], "maps/c.csv: killed by signal 11 (SIGSEGV)")
        self.assertEqual(table_lines[3], "maps/notes.txt: failed at stage 2: the name does not "
                                         "end in .csv (exit -102)")
        self.assertRegex(table_lines[4],
                         r"^maps/warn\.csv: ok, 58 files, \d+\.\d s, 4 check warnings$")
        # The first three warnings follow their table's line, as the checker wrote them.
        warn_at = lines.index(table_lines[4])
        self.assertEqual(lines[warn_at + 1:warn_at + 4], [
            f"maps/warn.csv:{line}: warning: stub warning {line} [stub]" for line in (2, 5, 9)])
        self.assertRegex(lines[-1], r"^summary: 2 converted, 3 failed, 0 skipped, \d+\.\d s$")

        self.assertEqual(sorted((self.work / "failed.txt").read_text().splitlines()),
                         ["maps/b.csv", "maps/c.csv", "maps/notes.txt"])
        # Off a terminal: one plain progress line per finished table, and the failed
        # converter's own message; not a single control character.
        self.assertIsNone(ControlCharacter.search(result.stderr), repr(result.stderr))
        progress = [line for line in result.stderr.splitlines() if " done, " in line]
        self.assertEqual([line.split()[1] for line in progress],
                         ["1/5", "2/5", "3/5", "4/5", "5/5"])
        self.assertIn("stub: no outline in maps/b.csv", result.stderr)

    def test_folders_sorted_and_recursive(self):
        for name in ("b.csv", "a.csv"):
            self.table(name)
        (self.maps / "sub").mkdir()
        (self.maps / "sub" / "c.csv").write_text("ok\n")
        flat = self.run_batch("-j", "1", "--no-check", "maps", check=False)
        self.assertEqual([line.split(":")[0] for line in flat.stdout.splitlines()[:-1]],
                         ["maps/a.csv", "maps/b.csv"])
        deep = self.run_batch("-j", "1", "-r", "--no-check", "maps", check=False)
        self.assertEqual([line.split(":")[0] for line in deep.stdout.splitlines()[:-1]],
                         ["maps/a.csv", "maps/b.csv", "maps/sub/c.csv"])
        self.assertNotIn("outline-extrude-check", flat.stderr + deep.stderr)

    def test_skip_done_converts_only_what_changed_or_failed(self):
        self.table("a.csv")
        self.table("b.csv")
        self.table("c.csv", "fail")
        self.assertEqual(self.run_batch("maps").returncode, 1)
        time.sleep(0.05)
        self.table("b.csv")  # changed after its outputs

        result = self.run_batch("-j", "1", "--skip-done", "maps")

        self.assertEqual(result.returncode, 1, result.stderr)
        lines = result.stdout.splitlines()
        self.assertEqual(lines[0], "maps/a.csv: skipped, its 58 files are up to date")
        self.assertRegex(lines[1], r"^maps/b\.csv: ok, 58 files")
        self.assertRegex(lines[2], r"^maps/c\.csv: failed at stage 4")
        self.assertRegex(lines[3], r"^summary: 1 converted, 1 failed, 1 skipped, ")
        self.assertEqual(sorted(run[2] for run in self.stub_runs()),
                         ["maps/a.csv", "maps/b.csv", "maps/b.csv", "maps/c.csv", "maps/c.csv"])

    def test_live_status_line_on_a_terminal(self):
        self.table("a.csv")
        self.table("b.csv")
        controller, terminal = pty.openpty()
        columns = 30  # narrower than the status line, which must not wrap
        fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
        try:
            result = subprocess.run(self.command("maps"), cwd=self.work, stdout=subprocess.PIPE,
                                    stderr=terminal, text=True, env=self.environment)
            os.close(terminal)
            terminal = None
            shown = b""
            while True:
                try:
                    chunk = os.read(controller, 4096)
                except OSError:  # the terminal's other end is closed: all read
                    break
                if not chunk:
                    break
                shown += chunk
        finally:
            os.close(controller)
            if terminal is not None:
                os.close(terminal)
        self.assertEqual(result.returncode, 0)
        self.assertIn(b"\r\x1b[K2/2 done, 0 failed", shown)
        self.assertLessEqual(max(map(len, shown.split(b"\r\x1b[K"))), columns - 1, shown)
        self.assertTrue(shown.endswith(b"\r\x1b[K"), shown)  # erased before the summary
        self.assertNotIn(b"\n", shown)  # one line, redrawn in place

    def test_usage_errors_help_and_version(self):
        cases = [  # arguments, status, start of the one line on stderr
            ([], 2, "outline-extrude-batch: no table or folder named (see --help)"),
            (["-j", "0", "maps"], 2, "outline-extrude-batch: -j needs a number"),
            (["--frobnicate", "maps"], 2, "outline-extrude-batch: unknown option --frobnicate"),
            (["--checker", "/nonexistent/check", "maps"], 2,
             "outline-extrude-batch: cannot find the checker /nonexistent/check"),
        ]
        for arguments, status, message in cases:
            with self.subTest(arguments=arguments):
                result = self.run_batch(*arguments, check=False)
                self.assertEqual(result.returncode, status)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                self.assertTrue(result.stderr.startswith(message), result.stderr)
                self.assertEqual(result.stdout, "")
        missing = subprocess.run([Program, "--converter", "no-such-converter", "maps"],
                                 capture_output=True, text=True, env=self.environment)
        self.assertEqual(missing.returncode, 2)
        self.assertIn("cannot find the converter no-such-converter", missing.stderr)

        help_text = subprocess.run([Program, "--help"], capture_output=True, text=True)
        self.assertEqual(help_text.returncode, 0)
        self.assertTrue(help_text.stdout.startswith("usage: outline-extrude-batch [OPTIONS] PATH"))
        version = subprocess.run([Program, "--version"], capture_output=True, text=True)
        self.assertEqual(version.returncode, 0)
        self.assertRegex(version.stdout, r"^outline-extrude-batch \d+\.\d+\.\d+\n$")

    def test_converter_beside_the_batch_and_no_checker(self):
        # Without --converter the outline-extrude beside the batch runs; it fails a
        # missing table at stage 3 without rendering. A copy of the batch with only the
        # converter beside it finds no checker: one note.
        alone = self.work / "bin"
        alone.mkdir()
        shutil.copy(Program, alone / "outline-extrude-batch")
        (alone / "outline-extrude").symlink_to(Path(Program).parent / "outline-extrude")
        environment = {**self.environment, "PATH": "/usr/bin:/bin"}
        result = subprocess.run([alone / "outline-extrude-batch", "maps/missing.csv"], cwd=self.work,
                                capture_output=True, text=True, env=environment)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stdout.splitlines()[0], "maps/missing.csv: failed at stage 3: "
                                                        "the table cannot be opened (exit -103)")
        self.assertEqual([line for line in result.stderr.splitlines() if "note:" in line],
                         ["outline-extrude-batch: note: no outline-extrude-check found, "
                          "tables are not checked"])

    def test_interrupt_stops_converters_and_the_private_display(self):
        for signal_number, status in ((signal.SIGINT, 130), (signal.SIGTERM, 143)):
            with self.subTest(signal=signal_number.name):
                if self.log.exists():
                    self.log.unlink()
                for name in ("s1.csv", "s2.csv", "s3.csv"):
                    self.table(name, "slow")
                # No display at all: the batch starts its own Xvfb for the converters.
                environment = {k: v for k, v in self.environment.items() if k != "DISPLAY"}
                batch = subprocess.Popen(self.command("-j", "2", "--failed", "failed.txt", "maps"),
                                         cwd=self.work, stdout=subprocess.PIPE,
                                         stderr=subprocess.PIPE, text=True, env=environment)
                deadline = time.monotonic() + 60
                while len(self.stub_runs()) < 2 and time.monotonic() < deadline:
                    time.sleep(0.05)
                servers = [pid for pid, name in children_of(batch.pid) if name == "Xvfb"]
                batch.send_signal(signal_number)
                stdout, stderr = batch.communicate(timeout=60)

                self.assertEqual(batch.returncode, status, stderr)
                runs = self.stub_runs()
                self.assertEqual(len(runs), 2)  # the third table never started
                self.assertEqual(len(servers), 1)
                self.assertTrue(all(run[1].startswith(":") for run in runs), runs)
                time.sleep(0.2)
                self.assertFalse([int(run[0]) for run in runs if alive(int(run[0]))])
                self.assertFalse([pid for pid in servers if alive(pid)])
                lines = stdout.splitlines()
                self.assertEqual(sorted(line.split(":")[0] for line in lines[:-1]),
                                 ["maps/s1.csv", "maps/s2.csv"])
                for line in lines[:-1]:
                    self.assertRegex(line, r": stopped after \d+\.\d s, not converted$")
                self.assertRegex(lines[-1], r"^summary: 0 converted, 0 failed, 0 skipped, "
                                            r"2 stopped, 1 not started, \d+\.\d s$")
                self.assertEqual((self.work / "failed.txt").read_text(), "")


if __name__ == "__main__":
    Program = os.path.abspath(sys.argv[1])
    unittest.main(argv=sys.argv[:1], verbosity=2)
