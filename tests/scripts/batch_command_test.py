#!/usr/bin/python3
"""batch_command_test.py OUTLINE_EXTRUDE_BATCH [UNITTEST OPTIONS]

Runs the built outline-extrude-batch end to end with a stand-in converter and checker
(small shell scripts whose behaviour each table's first line picks), so that no table
renders: the table lines and their decoded failures, the check's warnings, the
--failed list, progress off a terminal (no control character) and on one, --skip-done,
usage errors and the exit statuses, and SIGINT / SIGTERM / SIGHUP while converters run:
status 130 / 143 / 129, the summary printed, no converter and no private Xvfb left
running. Then the faults found at the edges: a --failed list that would replace a
table, misspelt and linked paths, unreadable folders, names with escapes and newlines,
a standard output that cannot be written, ignored signals (nohup), a double Ctrl-C
and a display without OpenGL.
"""
import fcntl
import os
import pty
import re
import resource
import shutil
import signal
import socket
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
# read by the shell itself: while it waits for a child of its own, it blocks every signal
[ -z "$STUB_MASKS" ] || while read -r field value; do
  case $field in SigBlk:|SigIgn:) echo "$field $value" ;; esac
done </proc/$$/status >>"$STUB_MASKS"
case $1 in *.csv) ;; *) exit 154 ;; esac
[ -f "$1" ] || exit 153
case $(head -n 1 <"$1") in
  fail) echo "stub: no outline in $1" >&2; exit 152 ;;
  segv) kill -SEGV $$ ;;
  slow) exec sleep 120 ;;
  nap) sleep 1.5 ;;
  slow-temp)  # a temporary file as the converter names it, removed only slowly on SIGTERM
    temp=$(dirname "$1")/.$(basename "$1" .csv)_3D.Tmp123.stl
    : >"$temp"
    trap 'sleep 1; rm -f "$temp"; exit 143' TERM
    while :; do sleep 0.05; done ;;
  late-stop)  # SIGTERM held back for longer than the batch once waited, as while an
              # output is overwritten in place; then it ends by itself
    trap 'sleep 11; : >"$1.finished"; exit 143' TERM
    : >"$1.ready"
    while :; do sleep 0.05; done ;;
  held-temp)  # temporary files as the converter makes them, beside the outputs and in
              # $TMPDIR (an overwrite in place), held open as it holds them; stops only
              # on SIGKILL
    random=R$(printf %05d $(($$ % 100000)))
    stem=$(basename "$1" .csv)_3D
    exec 3>"$(dirname "$1")/.$stem.$random.stl" 4>"${TMPDIR:-/tmp}/.$stem.$random.ply"
    trap '' TERM
    while :; do sleep 0.05 3>&- 4>&-; done ;;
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
[ "$1" = -- ] && shift
case $1 in
  *many*)
    seq 2 3001 | sed "s|.*|$1:&: warning: stub warning & of a long check, long enough to pass 64 KiB [stub]|"
    echo "$1: 3000 warnings"
    exit 1 ;;
  *warn*)
    for line in 2 5 9 14; do echo "$1:$line: warning: stub warning $line [stub]"; done
    echo "$1:3: note: stub note"
    echo "$1: 4 warnings"
    exit 1 ;;
esac
echo "$1: no warning"
"""

ControlCharacter = re.compile(r"[\x00-\x09\x0b-\x1f\x7f]")
# A converter's temporary file: FOLDER/.STEM.XXXXXX.EXT.
TemporaryName = re.compile(r"^\..*_3D.*\.[A-Za-z0-9]{6}\.(stl|ply|vtk|vtp|jpg|png)$")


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
        # The display of the test run, if any; without one the batch starts its own.
        self.environment = {**os.environ, "STUB_LOG": str(self.log)}

    def table(self, name, first_line="ok"):
        (self.maps / name).write_text(first_line + "\n0,0,0\n")
        return f"maps/{name}"

    def command(self, *arguments, check=True):
        words = [Program, "--converter", str(self.converter)]
        if check:
            words += ["--checker", str(self.checker)]
        return words + list(arguments)

    def run_batch(self, *arguments, check=True, **options):
        options.setdefault("env", self.environment)
        return subprocess.run(self.command(*arguments, check=check), cwd=self.work,
                              capture_output=True, text=True, **options)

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
        table_lines = sorted(line for line in lines[:-1]
                             if not re.match(r"maps/\w+\.csv:( \+|\d+:)", line))
        self.assertEqual(len(table_lines), 5, result.stdout)
        self.assertRegex(table_lines[0], r"^maps/a\.csv: ok, 58 files, \d+\.\d s$")
        self.assertEqual(table_lines[1],
                         "maps/b.csv: failed at stage 4: no outline could be built (exit -104)")
        self.assertEqual(table_lines[2], "maps/c.csv: killed by signal 11 (SIGSEGV)")
        self.assertEqual(table_lines[3], "maps/notes.txt: failed at stage 2: the name does not "
                                         "end in .csv (exit -102)")
        self.assertRegex(table_lines[4],
                         r"^maps/warn\.csv: ok, 58 files, \d+\.\d s, 4 check warnings$")
        # The first three warnings follow their table's line, as the checker wrote them,
        # then how many more there are.
        warn_at = lines.index(table_lines[4])
        self.assertEqual(lines[warn_at + 1:warn_at + 5], [
            f"maps/warn.csv:{line}: warning: stub warning {line} [stub]" for line in (2, 5, 9)
        ] + ["maps/warn.csv: +1 more warning"])
        self.assertRegex(lines[-1],
                         r"^summary: 2 converted \(1 with warnings\), 3 failed, 0 skipped, \d+\.\d s$")

        self.assertEqual(sorted((self.work / "failed.txt").read_text().splitlines()),
                         ["maps/b.csv", "maps/c.csv", "maps/notes.txt"])
        # Off a terminal: one plain progress line per finished table, and the failed
        # converter's own message; not a single control character.
        self.assertIsNone(ControlCharacter.search(result.stderr), repr(result.stderr))
        progress = [line for line in result.stderr.splitlines() if " done (" in line]
        self.assertEqual([line.split()[1] for line in progress],
                         ["1/5", "2/5", "3/5", "4/5", "5/5"])
        self.assertIn("stub: no outline in maps/b.csv", result.stderr)

    def test_every_warning_of_a_long_check_is_counted(self):
        # The count stopped at the first 64 KiB of the checker's output.
        self.table("many.csv")
        result = self.run_batch("maps/many.csv")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(result.stdout.splitlines()[0],
                         r"^maps/many\.csv: ok, 58 files, \d+\.\d s, 3000 check warnings$")
        self.assertIn("maps/many.csv: +2997 more warnings", result.stdout)

    def test_strict_refuses_tables_with_warnings(self):
        self.table("a.csv")
        self.table("warn.csv")
        cases = [  # name, extra options, status, line of warn.csv, summary, failed list
            ("Strict", ["--strict"], 1, "maps/warn.csv: not converted: 4 check warnings (--strict)",
             r"^summary: 1 converted, 1 failed, 0 skipped, ", ["maps/warn.csv"]),
            ("Lenient", [], 0, "maps/warn.csv: ok, 58 files, ",
             r"^summary: 2 converted \(1 with warnings\), 0 failed, 0 skipped, ", []),
        ]
        for name, options, status, line, summary, failed in cases:
            with self.subTest(name):
                self.log.unlink(missing_ok=True)
                result = self.run_batch("-j", "1", *options, "--failed", "failed.txt", "maps")
                self.assertEqual(result.returncode, status, result.stderr)
                lines = result.stdout.splitlines()
                self.assertTrue(lines[1].startswith(line), lines)
                self.assertEqual(lines[2:6], [
                    f"maps/warn.csv:{n}: warning: stub warning {n} [stub]" for n in (2, 5, 9)
                ] + ["maps/warn.csv: +1 more warning"])
                self.assertRegex(lines[-1], summary)
                self.assertEqual((self.work / "failed.txt").read_text().splitlines(), failed)
                converted = [run[2] for run in self.stub_runs()]
                self.assertEqual("maps/warn.csv" in converted, not options)
        refused = self.run_batch("--strict", "--no-check", "maps", check=False)
        self.assertEqual(refused.returncode, 2)
        self.assertIn("--strict needs the check", refused.stderr)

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
        self.assertIn(b"\r\x1b[K2/2 done (100 %), 0 failed", shown)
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
        # name that does not end in .csv at stage 2 without rendering. A copy of the
        # batch with only the converter beside it finds no checker: one note.
        alone = self.work / "bin"
        alone.mkdir()
        shutil.copy(Program, alone / "outline-extrude-batch")
        (alone / "outline-extrude").symlink_to(Path(Program).parent / "outline-extrude")
        environment = {**self.environment, "PATH": "/usr/bin:/bin"}
        (self.maps / "notes.txt").write_text("x,y,z\n")
        result = subprocess.run([alone / "outline-extrude-batch", "maps/notes.txt"], cwd=self.work,
                                capture_output=True, text=True, env=environment)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stdout.splitlines()[0], "maps/notes.txt: failed at stage 2: "
                                                        "the name does not end in .csv (exit -102)")
        self.assertEqual([line for line in result.stderr.splitlines() if "check" in line],
                         ["outline-extrude-batch: note: no outline-extrude-check found, "
                          "tables are not checked"])

    def test_interrupt_stops_converters_and_the_private_display(self):
        # SIGHUP (the terminal closed) killed the batch with no summary and no list.
        for signal_number, status in ((signal.SIGINT, 130), (signal.SIGTERM, 143),
                                      (signal.SIGHUP, 129)):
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


    # --- Faults found at the edges -------------------------------------------------

    def hidden_temporary_files(self, folder):
        return sorted(p.name for p in folder.iterdir() if TemporaryName.match(p.name))

    def test_failed_list_that_would_replace_a_table_is_refused(self):
        # "--failed maps/*.csv" (the file name forgotten) used the first table as the
        # list and replaced its bytes at the end; an unwritable list was found only then.
        self.table("a.csv")
        self.table("b.csv")
        (self.maps / "notes.txt").write_text("ok\n")
        (self.maps / "hard.txt").hardlink_to(self.maps / "a.csv")
        (self.maps / "link.txt").symlink_to("a.csv")
        os.mkfifo(self.work / "pipe")
        cases = [  # name, arguments, the one line on stderr after "--failed LIST: "
            ("TableAsList", ["--failed", "maps/a.csv", "maps/b.csv"],
             "a name ending in .csv is a table's, not a list's"),
            ("TableAsNulList", ["--failed0", "maps/a.csv", "maps"],
             "a name ending in .csv is a table's, not a list's"),
            ("LinkToATable", ["--failed", "maps/link.txt", "maps"],
             "a name ending in .csv is a table's, not a list's"),
            ("HardLinkToATable", ["--failed", "maps/hard.txt", "maps"],
             "that is the file maps/a.csv of the batch"),
            ("NamedPath", ["--failed", "maps/notes.txt", "maps/notes.txt"],
             "that is the path maps/notes.txt of the batch"),
            ("Folder", ["--failed", "maps", "maps/a.csv"], "a folder, not a file"),
            ("NamedPipe", ["--failed", "pipe", "maps"], "a named pipe, not a regular file"),
            ("Device", ["--failed", "/dev/full", "maps"], "a device, not a regular file"),
            ("MissingFolder", ["--failed", "nosuchdir/failed.txt", "maps"],
             "cannot write in the folder nosuchdir: no such file or directory"),
            # F18: an output of the batch was replaced by the list: "ok, 58 files".
            ("F18OutputOfATable", ["--failed", "maps/a_3D.stl", "maps"],
             "that is a file the table maps/a.csv of the batch writes"),
        ]
        before = (self.maps / "a.csv").read_bytes()
        for name, arguments, problem in cases:
            with self.subTest(name):
                result = self.run_batch(*arguments, timeout=30)  # a pipe must not hold it
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertEqual(result.stderr.splitlines(),
                                 [f"outline-extrude-batch: {arguments[0]} {arguments[1]}: {problem}"])
                self.assertEqual((self.maps / "a.csv").read_bytes(), before)
                self.assertEqual(self.stub_runs(), [])  # refused before the first table
        self.assertTrue((self.maps / "link.txt").is_symlink())

    def test_failed_list_replaced_whole(self):
        # The list is written through a temporary file renamed over it: an earlier list
        # keeps its mode, a link to it stays a link, and no temporary file is left.
        self.table("a.csv", "fail")
        (self.work / "lists").mkdir()
        (self.work / "lists" / "failed.txt").write_text("old\n")
        (self.work / "lists" / "failed.txt").chmod(0o640)
        (self.work / "current.txt").symlink_to("lists/failed.txt")
        result = self.run_batch("--failed", "current.txt", "maps")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertTrue((self.work / "current.txt").is_symlink())
        self.assertEqual((self.work / "lists" / "failed.txt").read_text(), "maps/a.csv\n")
        self.assertEqual((self.work / "lists" / "failed.txt").stat().st_mode & 0o777, 0o640)
        self.assertEqual(sorted(p.name for p in (self.work / "lists").iterdir()), ["failed.txt"])

    def test_failed_list_on_a_full_disk_keeps_the_earlier_list(self):
        if os.geteuid() != 0:
            self.skipTest("a full disk is a small tmpfs mounted for the test: run as root")
        disk = self.work / "disk"
        disk.mkdir()
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", disk]).returncode:
            self.skipTest("tmpfs could not be mounted")
        self.addCleanup(subprocess.run, ["umount", disk])
        (disk / "failed.txt").write_text("earlier\n")
        filler = os.open(disk / "filler", os.O_WRONLY | os.O_CREAT)
        try:
            while os.write(filler, b"x" * 4096):
                pass
        except OSError:
            pass  # full
        finally:
            os.close(filler)
        self.table("a.csv", "fail")
        result = self.run_batch("--failed", str(disk / "failed.txt"), "maps")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(f"outline-extrude-batch: cannot write the list of failed tables "
                      f"{disk}/failed.txt: no space left on device", result.stderr.splitlines())
        self.assertEqual((disk / "failed.txt").read_text(), "earlier\n")
        self.assertEqual(sorted(p.name for p in disk.iterdir()), ["failed.txt", "filler"])

    def test_misspelt_folder_is_reported_as_missing(self):
        # "outline-extrude-batch nosuchdir" read "failed at stage 2: the name does not
        # end in .csv": it was given to the converter.
        self.table("a.csv")
        result = self.run_batch("--failed", "failed.txt", "maps", "nosuchdir", "maps/a.csv/x")
        self.assertEqual(result.returncode, 1, result.stderr)
        lines = result.stdout.splitlines()
        self.assertEqual(lines[:2], ["nosuchdir: no such file or directory",
                                     "maps/a.csv/x: not a directory"])
        self.assertRegex(lines[2], r"^maps/a\.csv: ok, 58 files")
        self.assertRegex(lines[3], r"^summary: 1 converted, 2 failed, 0 skipped, ")
        self.assertEqual([run[2] for run in self.stub_runs()], ["maps/a.csv"])
        self.assertEqual((self.work / "failed.txt").read_text(), "nosuchdir\nmaps/a.csv/x\n")

    def test_tables_reached_through_symbolic_links(self):
        # d2/a.csv -> ../d1/a.csv and d1/latest.csv -> a.csv were dropped as copies of
        # d1/a.csv, though each has outputs of its own; a linked sub-folder was passed
        # over in silence.
        d1, d2 = self.work / "d1", self.work / "d2"
        d1.mkdir()
        d2.mkdir()
        (d1 / "a.csv").write_text("ok\n")
        (d1 / "latest.csv").symlink_to("a.csv")
        (d2 / "a.csv").symlink_to("../d1/a.csv")
        (d1 / "back").symlink_to("..")  # a loop, were it followed
        result = self.run_batch("-r", "d1", "d2", "./d1/a.csv", "d1/../d1/latest.csv")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(sorted(run[2] for run in self.stub_runs()),
                         ["d1/a.csv", "d1/latest.csv", "d2/a.csv"])
        for made in ("d1/a_3D.stl", "d1/latest_3D.stl", "d2/a_3D.stl"):
            self.assertTrue((self.work / made).is_file(), made)
        self.assertEqual([line for line in result.stderr.splitlines() if "not followed" in line],
                         ["outline-extrude-batch: note: not followed: linked folder d1/back; "
                          "name it to include it"])

    def test_unreadable_sub_folder_fails_the_batch(self):
        # -r passed over a sub-folder it could not read and ended with status 0.
        self.table("a.csv")
        locked = self.maps / "locked"
        locked.mkdir()
        (locked / "hidden.csv").write_text("ok\n")
        locked.chmod(0)
        self.addCleanup(locked.chmod, 0o755)
        user = {}
        if os.geteuid() == 0:  # root reads every folder: the batch runs as nobody
            for folder, _, files in os.walk(self.work):
                os.chown(folder, 65534, 65534)
                for name in files:
                    os.chown(os.path.join(folder, name), 65534, 65534)
            user = {"user": 65534, "group": 65534, "extra_groups": []}
        result = self.run_batch("-r", "maps", **user)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("outline-extrude-batch: cannot read the folder maps/locked: permission denied",
                      result.stderr.splitlines())
        self.assertRegex(result.stdout, r"^maps/a\.csv: ok, 58 files")

    def test_table_whose_name_starts_with_a_dash_is_checked(self):
        # The checker took "-lead.csv" for an option: "the check failed (status 2)".
        checker = Path(Program).parent / "outline-extrude-check"
        shutil.copy(Path(__file__).parent.parent / "data" / "check_self_crossing.csv",
                    self.work / "-lead.csv")
        result = subprocess.run([Program, "--converter", str(self.converter), "--checker",
                                 str(checker), "--", "-lead.csv"], cwd=self.work,
                                capture_output=True, text=True, env=self.environment)
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.splitlines()
        self.assertRegex(lines[0], r"^-lead\.csv: ok, 58 files, \d+\.\d s, \d+ check warnings?$")
        self.assertRegex(lines[1], r"^-lead\.csv:\d+: warning: ")

    def test_names_with_escapes_and_newlines(self):
        # A name's escape sequences reached the terminal raw, and a newline split its
        # report line and the --failed list.
        escaping = "esc\x1b]0;title\x07\x1b[2J.csv"
        splitting = "new\nline.csv"
        for name in (escaping, splitting):
            self.table(name, "fail")
        self.table("ok\x1b[31m.csv")
        controller, terminal = pty.openpty()
        try:
            batch = subprocess.run(self.command("-j", "1", "--failed", "failed.txt", "maps"),
                                   cwd=self.work, stdout=terminal, stderr=terminal,
                                   env=self.environment)
            os.close(terminal)
            terminal = None
            shown = b""
            while True:
                try:
                    chunk = os.read(controller, 4096)
                except OSError:
                    break
                if not chunk:
                    break
                shown += chunk
        finally:
            os.close(controller)
            if terminal is not None:
                os.close(terminal)
        self.assertEqual(batch.returncode, 1)
        self.assertNotIn(b"\x1b", shown.replace(b"\r\x1b[K", b""), shown)
        self.assertNotIn(b"\x07", shown)
        lines = shown.replace(b"\r\x1b[K", b"\n").decode().splitlines()
        self.assertIn("maps/esc\\x1b]0;title\\x07\\x1b[2J.csv: failed at stage 4: "
                      "no outline could be built (exit -104)", lines)
        self.assertIn("maps/new\\x0aline.csv: failed at stage 4: "
                      "no outline could be built (exit -104)", lines)
        self.assertIn("outline-extrude-batch: maps/new\\x0aline.csv: a name holding a newline is "
                      "left out of the --failed list (use --failed0)", lines)
        self.assertEqual((self.work / "failed.txt").read_text(), f"maps/{escaping}\n")

        # --failed0 carries every name, and xargs -0 gives them back to the batch.
        result = self.run_batch("--failed0", "failed0", "maps")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(sorted((self.work / "failed0").read_bytes().split(b"\0")),
                         sorted([b"", f"maps/{escaping}".encode(), f"maps/{splitting}".encode()]))
        again = subprocess.run(["xargs", "-0", "-a", "failed0"] + self.command("--no-check"),
                               cwd=self.work, capture_output=True, text=True, env=self.environment)
        self.assertEqual(again.returncode, 123)  # xargs: the batch ended with status 1
        self.assertEqual(sorted(again.stdout.splitlines()[:-1]), [
            "maps/esc\\x1b]0;title\\x07\\x1b[2J.csv: failed at stage 4: no outline could be built "
            "(exit -104)",
            "maps/new\\x0aline.csv: failed at stage 4: no outline could be built (exit -104)"])

    def test_failed_write_to_standard_output(self):
        # "> /dev/full", a closed output and a reader gone all ended with status 0.
        self.table("a.csv")
        close_output = {"preexec_fn": lambda: os.close(1)}
        cases = [  # name, arguments, how standard output is given, reason
            ("HelpToAFullDisk", ["--help"], {"stdout": "/dev/full"}, "no space left on device"),
            ("VersionToAFullDisk", ["--version"], {"stdout": "/dev/full"},
             "no space left on device"),
            ("ReportToAFullDisk", ["maps"], {"stdout": "/dev/full"}, "no space left on device"),
            ("ReportToAClosedOutput", ["maps"], close_output, "bad file descriptor"),
            ("HelpToAClosedOutput", ["--help"], close_output, "bad file descriptor"),
        ]
        for name, arguments, output, reason in cases:
            with self.subTest(name):
                options = dict(output)
                if "stdout" in options:
                    options["stdout"] = open(options["stdout"], "w")
                try:
                    result = subprocess.run(self.command(*arguments), cwd=self.work,
                                            stderr=subprocess.PIPE, text=True,
                                            env=self.environment, timeout=60, **options)
                finally:
                    if "stdout" in options:
                        options["stdout"].close()
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(f"outline-extrude-batch: cannot write to standard output: {reason}",
                              result.stderr.splitlines())

    def test_failed_write_mid_batch_stops_it_as_an_interrupt(self):
        # The reader of the report goes away while a table converts: no new table, the
        # running converter stopped, the failure list written, status 2.
        self.table("a.csv", "slow")
        self.table("b.csv")
        self.table("c.csv")
        batch = subprocess.Popen(self.command("-j", "2", "--no-check", "--failed", "failed.txt",
                                              "maps", check=False), cwd=self.work, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 env=self.environment)
        batch.stdout.close()  # the reader is gone: the first line gets EPIPE
        stderr = batch.communicate(timeout=60)[1].decode()
        self.assertEqual(batch.returncode, 2, stderr)
        self.assertIn("outline-extrude-batch: cannot write to standard output: broken pipe",
                      stderr.splitlines())
        runs = self.stub_runs()
        self.assertEqual(sorted(run[2] for run in runs), ["maps/a.csv", "maps/b.csv"])
        time.sleep(0.2)
        self.assertFalse([int(run[0]) for run in runs if alive(int(run[0]))])
        self.assertEqual((self.work / "failed.txt").read_text(), "")

    def test_interrupt_heard_while_nobody_reads_the_report(self):
        # With standard output a pipe nobody read, the batch waited in write() with
        # its signals blocked: Ctrl-C and SIGTERM went unheard.
        long_name = "t" * 200
        for number in range(40):
            self.table(f"{long_name}{number:02}.csv")
        self.table("zz.csv", "slow")
        read_end, write_end = os.pipe()
        fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, 4096)  # room for a few lines only
        try:
            batch = subprocess.Popen(self.command("-j", "2", "--failed", "failed.txt", "maps"),
                                     cwd=self.work, stdout=write_end, stderr=subprocess.PIPE,
                                     env=self.environment)
            os.close(write_end)
            deadline = time.monotonic() + 60
            while len(self.stub_runs()) < 2 and time.monotonic() < deadline:
                time.sleep(0.05)
            time.sleep(1)  # the pipe is full by now
            batch.send_signal(signal.SIGTERM)
            stderr = batch.communicate(timeout=30)[1].decode()
        finally:
            os.close(read_end)
        self.assertEqual(batch.returncode, 143, stderr)
        time.sleep(0.2)
        self.assertFalse([int(run[0]) for run in self.stub_runs() if alive(int(run[0]))])
        self.assertLess(len(self.stub_runs()), 41)  # not every table converted
        self.assertEqual((self.work / "failed.txt").read_text(), "")

    def test_converter_that_is_not_executable(self):
        plain = self.work / "plain"
        plain.write_text("#!/bin/sh\n")
        result = subprocess.run([Program, "--converter", "./plain", "maps"], cwd=self.work,
                                capture_output=True, text=True, env=self.environment)
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr, "outline-extrude-batch: cannot run the converter ./plain: "
                                        "not an executable file\n")

    def test_ignored_hangup_and_interrupt_stay_ignored(self):
        # Under nohup (SIGHUP ignored) or as a background job of a script (SIGINT
        # ignored), the batch and its converters must live through that signal.
        for signal_number in (signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=signal_number.name):
                if self.log.exists():
                    self.log.unlink()
                self.table("n1.csv", "nap")
                self.table("n2.csv", "nap")
                batch = subprocess.Popen(
                    self.command("-j", "2", "maps"), cwd=self.work, stdout=subprocess.PIPE,
                    stderr=subprocess.PIPE, text=True, env=self.environment,
                    preexec_fn=lambda: signal.signal(signal_number, signal.SIG_IGN))
                deadline = time.monotonic() + 60
                while len(self.stub_runs()) < 2 and time.monotonic() < deadline:
                    time.sleep(0.05)
                converters = [int(run[0]) for run in self.stub_runs()]
                ignored = [int(Path(f"/proc/{pid}/status").read_text().split("SigIgn:")[1].split()[0], 16)
                           for pid in converters]
                for pid in [batch.pid] + converters:
                    os.kill(pid, signal_number)
                stdout, stderr = batch.communicate(timeout=60)
                self.assertEqual(batch.returncode, 0, stderr)
                self.assertRegex(stdout.splitlines()[-1], r"^summary: 2 converted, 0 failed, ")
                for mask in ignored:
                    self.assertTrue(mask & (1 << (signal_number - 1)), hex(mask))

    def test_double_interrupt_leaves_no_temporary_file(self):
        # A second Ctrl-C within milliseconds sent SIGKILL before the converter's own
        # handler had removed its temporary files: hidden files were left behind.
        self.table("t1.csv", "slow-temp")
        self.table("t2.csv", "slow-temp")
        earlier = self.maps / ".t1_3D.Old123.stl"  # another run's, older than this one
        earlier.write_text("")
        os.utime(earlier, (time.time() - 3600, time.time() - 3600))
        for round_number in range(3):
            with self.subTest(round=round_number):
                if self.log.exists():
                    self.log.unlink()
                batch = subprocess.Popen(self.command("-j", "2", "maps"), cwd=self.work,
                                         stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                         text=True, env=self.environment)
                deadline = time.monotonic() + 60
                while ((len(self.stub_runs()) < 2 or
                        len(self.hidden_temporary_files(self.maps)) < 3) and
                       time.monotonic() < deadline):
                    time.sleep(0.02)
                batch.send_signal(signal.SIGINT)
                time.sleep(0.02)
                batch.send_signal(signal.SIGINT)
                stdout, stderr = batch.communicate(timeout=60)
                self.assertEqual(batch.returncode, 130, stderr)
                self.assertRegex(stdout.splitlines()[-1], r"^summary: .* 2 stopped, ")
                self.assertEqual(self.hidden_temporary_files(self.maps), [earlier.name])

    def test_display_without_opengl_gets_a_private_one(self):
        # A display without GLX was taken as usable: every table failed at stage 9.
        display = self.start_xvfb("-extension", "GLX")
        self.table("a.csv")
        result = self.run_batch("maps", env={**self.environment, "DISPLAY": display})
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(f"outline-extrude-batch: note: the display {display} has no OpenGL (GLX); "
                      "starting a private Xvfb", result.stderr.splitlines())
        converted_on = self.stub_runs()[0][1]
        self.assertTrue(converted_on.startswith(":"), converted_on)
        self.assertNotEqual(converted_on, display)

    def start_xvfb(self, *options):
        """The name of a display on an Xvfb of the test's own (with `options`), stopped at
        the end of the test."""
        xvfb = shutil.which("Xvfb")
        if not xvfb:
            self.skipTest("no Xvfb")
        read_end, write_end = os.pipe()
        server = subprocess.Popen([xvfb, "-displayfd", str(write_end), *options, "-nolisten",
                                   "tcp", "-screen", "0", "640x480x24"],
                                  pass_fds=[write_end], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        os.close(write_end)
        self.addCleanup(server.wait)
        self.addCleanup(server.terminate)
        with os.fdopen(read_end) as numbers:
            return ":" + numbers.readline().strip()

    def usable_display(self):
        """The test run's display, else one of the test's own: limits given to the batch
        would also fall on a private Xvfb."""
        return os.environ.get("DISPLAY") or self.start_xvfb()

    def wait_for(self, condition, seconds=60):
        deadline = time.monotonic() + seconds
        while not condition():
            if time.monotonic() > deadline:
                raise AssertionError("timed out")
            time.sleep(0.02)

    def start_batch(self, *arguments, check=True, **options):
        options.setdefault("env", self.environment)
        return subprocess.Popen(self.command(*arguments, check=check), cwd=self.work,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                **options)

    def test_f3_converter_holding_its_stop_signals_is_never_killed(self):
        # A converter still running 10 s after SIGTERM got SIGKILL, though it held its
        # stop signals only while it overwrote an output in place: the output was cut.
        self.table("t.csv", "late-stop")
        batch = self.start_batch("maps")
        self.wait_for((self.maps / "t.csv.ready").exists)
        batch.send_signal(signal.SIGINT)
        stdout, stderr = batch.communicate(timeout=60)
        self.assertEqual(batch.returncode, 130, stderr)
        self.assertTrue((self.maps / "t.csv.finished").exists(), stdout)
        self.assertRegex(stdout.splitlines()[0], r"^maps/t\.csv: stopped after ")

    def test_f3_f5_killed_run_removes_its_own_temporary_files_only(self):
        # After a second Ctrl-C the in-place temporary file in $TMPDIR stayed, and the
        # cleanup removed the files of a later run of the same table, which then failed.
        temporary = self.work / "tmp"
        temporary.mkdir()
        environment = {**self.environment, "TMPDIR": str(temporary)}
        (temporary / ".t_3D.Old123.stl").write_text("an earlier run's, made before")
        time.sleep(0.05)
        self.table("t.csv", "held-temp")
        first = self.start_batch("maps", env=environment)
        self.wait_for(lambda: len(self.hidden_temporary_files(temporary)) == 2)
        second = self.start_batch("maps", env=environment)
        self.wait_for(lambda: len(self.hidden_temporary_files(temporary)) == 3)
        runs = [run[0] for run in self.stub_runs()]
        for batch, survivor in ((first, runs[1]), (second, None)):
            batch.send_signal(signal.SIGINT)
            time.sleep(0.2)
            batch.send_signal(signal.SIGINT)
            stdout, stderr = batch.communicate(timeout=60)
            self.assertEqual(batch.returncode, 130, stderr)
            left = [f".t_3D.R{int(survivor) % 100000:05}.stl"] if survivor else []
            self.assertEqual(self.hidden_temporary_files(self.maps), left)
            left_elsewhere = [f".t_3D.R{int(survivor) % 100000:05}.ply"] if survivor else []
            self.assertEqual(self.hidden_temporary_files(temporary),
                             sorted([".t_3D.Old123.stl"] + left_elsewhere))

    def test_f4_display_that_never_answers(self):
        # DISPLAY naming a server that accepts and never answers (a stalled forward)
        # held the batch in XOpenDisplay with its stop signals blocked: only SIGKILL
        # ended it.
        silent, number = silent_display()
        self.addCleanup(silent.close)
        self.table("a.csv")
        environment = {**self.environment, "DISPLAY": f":{number}"}
        result = self.run_batch("maps", env=environment, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(f"outline-extrude-batch: note: the display :{number} does not answer "
                      "within 5 s; starting a private Xvfb", result.stderr.splitlines())
        self.assertNotEqual(self.stub_runs()[0][1], f":{number}")

        batch = self.start_batch("maps", env=environment)
        time.sleep(1)
        batch.send_signal(signal.SIGTERM)
        stdout, stderr = batch.communicate(timeout=30)
        self.assertEqual(batch.returncode, 143, stderr)
        self.assertRegex(stdout, r"^summary: 0 converted, 0 failed, 0 skipped, 1 not started, ")

    def test_f8_csv_entries_that_are_no_regular_file_fail(self):
        # A dangling link, a link loop, a named pipe and a link to a device, named *.csv
        # in a folder, were passed over: "note: no table found", status 0.
        (self.maps / "dangling.csv").symlink_to("nowhere.csv")
        (self.maps / "loop.csv").symlink_to("loop.csv")
        os.mkfifo(self.maps / "pipe.csv")
        (self.maps / "zero.csv").symlink_to("/dev/zero")
        result = self.run_batch("--failed", "failed.txt", "maps", timeout=60)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stdout.splitlines()[:-1], [
            "maps/dangling.csv: no such file or directory",
            "maps/loop.csv: too many levels of symbolic links",
            "maps/pipe.csv: not a regular file",
            "maps/zero.csv: not a regular file"])
        self.assertRegex(result.stdout.splitlines()[-1], r"^summary: 0 converted, 4 failed, ")
        self.assertEqual(len((self.work / "failed.txt").read_text().splitlines()), 4)
        self.assertNotIn("no table found", result.stderr)
        self.assertEqual(self.stub_runs(), [])

    def test_f9_file_size_limit_fails_a_write_not_the_batch(self):
        # ulimit -f killed the batch with SIGXFSZ: no message, no summary, the earlier
        # list kept and a cut hidden list left behind.
        limit = 4096
        long_name = "t" * 200
        masks = self.work / "masks"
        display = self.usable_display()

        def limited():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        cases = [  # name, first line of each table, where stdout goes, message, status, list
            ("ReportTooLarge", "ok", "file", "cannot write to standard output: file too large", 2,
             ""),
            ("ListTooLarge", "fail", "pipe",
             "cannot write the list of failed tables failed.txt: file too large", 1, "earlier\n"),
        ]
        for name, first_line, output, message, status, listed in cases:
            with self.subTest(name):
                (self.work / "failed.txt").write_text("earlier\n")
                for number in range(30):
                    self.table(f"{long_name}{number:02}.csv", first_line)
                environment = {**self.environment, "STUB_LOG": "/dev/null", "DISPLAY": display}
                if output == "file":
                    environment["STUB_MASKS"] = str(masks)
                with open(self.work / "report.txt", "w") as report:
                    result = subprocess.run(
                        self.command("-j", "2", "--failed", "failed.txt", "maps", check=False),
                        cwd=self.work, env=environment, preexec_fn=limited, text=True,
                        stdout=report if output == "file" else subprocess.PIPE,
                        stderr=subprocess.PIPE, timeout=120)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(f"outline-extrude-batch: {message}", result.stderr.splitlines())
                self.assertEqual((self.work / "failed.txt").read_text(), listed)
                self.assertEqual(sorted(p.name for p in self.work.glob(".failed*")), [])
        # The converters got SIGXFSZ as the batch was started with it: neither blocked
        # nor ignored.
        bit = 1 << (signal.SIGXFSZ - 1)
        lines = masks.read_text().splitlines()
        self.assertTrue(lines)
        for line in lines:
            self.assertFalse(int(line.split()[1], 16) & bit, line)

    def test_f11_skip_done_trusts_only_regular_outputs_newer_than_the_table(self):
        # A table copied with its dates (cp -p) counted as converted, so did a folder
        # at an output's name; an output dated in the future went unremarked.
        self.table("copied.csv")
        self.table("folder.csv")
        self.table("future.csv")
        self.assertEqual(self.run_batch("--no-check", "maps", check=False).returncode, 0)
        past = time.time() - 3600
        os.utime(self.maps / "copied.csv", (past, past))  # the ctime is now
        (self.maps / "folder_3D.stl").unlink()
        (self.maps / "folder_3D.stl").mkdir()
        ahead = time.time() + 3600
        os.utime(self.maps / "future_3D.vtp", (ahead, ahead))
        result = self.run_batch("--skip-done", "-j", "1", "maps")
        self.assertEqual(result.returncode, 1, result.stderr)  # the folder fails the stub
        self.assertEqual([line.split(":")[0] for line in result.stdout.splitlines()[:-1]],
                         ["maps/copied.csv", "maps/folder.csv", "maps/future.csv"])
        self.assertIn("outline-extrude-batch: note: maps/future_3D.vtp is dated in the future "
                      "(is the clock right?); maps/future.csv is converted again",
                      result.stderr.splitlines())

    def test_f12_f13_stop_before_the_conversions_ends_in_order(self):
        # A stop signal before the first table (here while a report nobody reads is
        # written) killed the batch outright: no list, the earlier one kept.
        (self.work / "failed.txt").write_text("earlier\n")
        missing = [f"{'m' * 200}{number:02}.csv" for number in range(40)]
        read_end, write_end = os.pipe()
        fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, 4096)  # room for a few lines only
        try:
            batch = subprocess.Popen(self.command("--failed", "failed.txt", *missing),
                                     cwd=self.work, stdout=write_end, stderr=subprocess.PIPE,
                                     env=self.environment)
            os.close(write_end)
            time.sleep(1)  # the pipe is full by now
            batch.send_signal(signal.SIGTERM)
            stderr = batch.communicate(timeout=30)[1].decode()
        finally:
            os.close(read_end)
        self.assertEqual(batch.returncode, 143, stderr)
        self.assertEqual((self.work / "failed.txt").read_text().splitlines(), missing)
        self.assertEqual(sorted(p.name for p in self.work.glob(".failed*")), [])
        self.assertEqual(self.stub_runs(), [])

    def test_f14_converter_that_cannot_start_is_no_failed_table(self):
        # With too few descriptors for -j 8 the tables read "failed with exit status
        # 127, which is no stage of outline-extrude".
        for number in range(8):
            self.table(f"n{number}.csv", "nap")

        def few_descriptors():
            resource.setrlimit(resource.RLIMIT_NOFILE, (12, 12))

        result = self.run_batch("-j", "8", "maps", preexec_fn=few_descriptors, timeout=120,
                                env={**self.environment, "DISPLAY": self.usable_display()})
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(result.stdout.splitlines()[-1], r"^summary: 8 converted, 0 failed, ")
        notes = [line for line in result.stderr.splitlines() if "cannot start" in line]
        self.assertTrue(notes, result.stderr)
        for line in notes:
            self.assertRegex(line, r"^outline-extrude-batch: note: cannot start .*/stub-\w+ "
                                   r"for maps/n\d\.csv: too many open files; going on with \d at once$")

        # A converter gone in the middle of the batch: said with its reason, and no more
        # tables start.
        vanishing = self.work / "vanishing-checker"
        write_program(vanishing, f'#!/bin/sh\nrm -f "{self.converter}"\n')
        result = subprocess.run([Program, "--converter", str(self.converter), "--checker",
                                 str(vanishing), "-j", "1", "maps"], cwd=self.work,
                                capture_output=True, text=True, env=self.environment, timeout=60)
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertIn(f"outline-extrude-batch: cannot start {self.converter} for maps/n0.csv: "
                      "no such file or directory; no more tables are started",
                      result.stderr.splitlines())
        self.assertRegex(result.stdout, r"^summary: 0 converted, 0 failed, 0 skipped, "
                                        r"8 not started, ")

    def test_f16_messages_escaped_without_a_temporary_folder(self):
        # With $TMPDIR unusable a converter's messages reached the terminal raw.
        self.table("esc\x1b[2J.csv", "fail")
        # /proc: a folder, but no file can be made in it.
        result = self.run_batch("maps", env={**self.environment, "TMPDIR": "/proc"})
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("stub: no outline in maps/esc\\x1b[2J.csv", result.stderr.splitlines())
        self.assertNotIn("\x1b", result.stderr)

    def test_f20_rerun_recipe_with_a_name_starting_with_a_dash(self):
        # The manual's "xargs -d '\n' outline-extrude-batch < failed.txt" took a listed
        # -lead.csv for an option.
        (self.work / "-lead.csv").write_text("fail\n")
        first = self.run_batch("--failed", "failed.txt", "--", "-lead.csv")
        self.assertEqual(first.returncode, 1, first.stderr)
        self.assertEqual((self.work / "failed.txt").read_text(), "./-lead.csv\n")
        for recipe in ("xargs -d '\\n' \"$@\" < failed.txt", "xargs -d '\\n' \"$@\" -- < failed.txt"):
            with self.subTest(recipe=recipe):
                again = subprocess.run(["sh", "-c", recipe, "sh"] + self.command(),
                                       cwd=self.work, capture_output=True, text=True,
                                       env=self.environment)
                self.assertEqual(again.returncode, 123, again.stderr)  # the table fails again
                self.assertRegex(again.stdout.splitlines()[0], r"^\./-lead\.csv: failed at stage 4")

    def test_f22_ctrl_z_stops_the_converters_too(self):
        # Ctrl-Z stopped the batch alone: its converters, in process groups of their
        # own, went on converting.
        self.table("a.csv", "nap")
        batch = self.start_batch("maps")
        self.wait_for(lambda: self.stub_runs())
        converter = int(self.stub_runs()[0][0])
        batch.send_signal(signal.SIGTSTP)
        self.wait_for(lambda: state_of(batch.pid) == "T" and state_of(converter) == "T", 10)
        time.sleep(4)  # stopped: not counted as conversion time
        batch.send_signal(signal.SIGCONT)
        self.wait_for(lambda: state_of(converter) != "T", 10)
        stdout, stderr = batch.communicate(timeout=60)
        self.assertEqual(batch.returncode, 0, stderr)
        seconds = float(re.search(r"ok, 58 files, (\d+\.\d) s", stdout).group(1))
        self.assertLess(seconds, 4, stdout)  # the stub naps 1.5 s

    def test_f23_private_display_that_dies_is_restarted_once(self):
        # After the private Xvfb died, every later table failed at its first picture.
        for name in ("t1.csv", "t2.csv", "t3.csv", "t4.csv"):
            self.table(name, "nap")
        environment = {k: v for k, v in self.environment.items() if k != "DISPLAY"}
        batch = self.start_batch("-j", "1", "maps", env=environment)
        for runs in (1, 2):
            self.wait_for(lambda: len(self.stub_runs()) == runs)
            servers = [pid for pid, name in children_of(batch.pid) if name == "Xvfb"]
            self.assertEqual(len(servers), 1)
            os.kill(servers[0], signal.SIGKILL)
        stdout, stderr = batch.communicate(timeout=60)
        self.assertEqual(batch.returncode, 2, stderr)
        lines = [line for line in stderr.splitlines() if "Xvfb" in line]
        self.assertEqual(len(lines), 2, stderr)
        self.assertRegex(lines[0], r"^outline-extrude-batch: note: the private Xvfb :\d+ has "
                                   r"ended; starting another$")
        self.assertRegex(lines[1], r"^outline-extrude-batch: the private Xvfb :\d+ has ended "
                                   r"again; no more tables are started$")
        self.assertRegex(stdout.splitlines()[-1], r"^summary: 2 converted, 0 failed, 0 skipped, "
                                                  r"2 not started, ")
        self.assertFalse([pid for pid, name in children_of(batch.pid)])


def silent_display():
    """A listening socket where Xlib looks first for a free display :N, which accepts
    connections and never answers, as a stalled server or ssh forward does; and N."""
    for number in range(4200, 4300):
        if Path(f"/tmp/.X11-unix/X{number}").exists():
            continue
        server = socket.socket(socket.AF_UNIX)
        try:
            server.bind(f"\0/tmp/.X11-unix/X{number}")  # the abstract name
        except OSError:
            server.close()
            continue
        server.listen(8)
        return server, number
    raise AssertionError("no free display number")


def state_of(pid):
    """The state letter of /proc/PID/stat (R, S, T, Z...), X once the process is gone."""
    try:
        return Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0]
    except FileNotFoundError:
        return "X"


if __name__ == "__main__":
    Program = os.path.abspath(sys.argv[1])
    unittest.main(argv=sys.argv[:1] + sys.argv[2:], verbosity=2)  # then unittest's own options
