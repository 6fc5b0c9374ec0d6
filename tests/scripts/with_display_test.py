#!/usr/bin/python3
"""with_display_test.py OUTLINE_EXTRUDE_WITH_DISPLAY

outline-extrude-with-display as its users run it. On a live display with OpenGL (GLX)
it becomes the command; a display without GLX, or none, gets a private Xvfb (the real
Xvfb; DISPLAY is removed, so it always starts one). Signals to it while its command runs
there: SIGTERM, SIGINT, SIGHUP and SIGQUIT reach the command once, whether sent to it or
to its whole process group; the display outlives the command; it exits as the command
ended (128 + the signal when the signal ended it); neither the command nor Xvfb is left
running. A signal ignored at start (nohup, a background job's SIGINT) stays ignored by
the command. A signal while the display is still starting (a stand-in Xvfb that never
comes up) stops it and ends with 128 + the signal. Without a signal, the command reads
standard input and its status is the one returned. No command is status 2 with the
usage line, an unknown option status 2 with one line, no Xvfb to be had status 1.
"""
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

from batch_processes import alive, children_of

# A command that counts the stop signals it gets. Once it is ready it writes its pid;
# after the first signal it waits half a second for a second one, then writes
# "SIGNALS DISPLAY-ALIVE" (whether its X server still accepts connections) and exits 7.
CountingCommand = r"""
import os, signal, socket, sys, time
ready, report = sys.argv[1], sys.argv[2]
received = []
for number in (signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGTERM):
    signal.signal(number, lambda number, frame: received.append(number))
open(ready + ".part", "w").write(str(os.getpid()))
os.rename(ready + ".part", ready)
deadline = time.monotonic() + 60
while not received and time.monotonic() < deadline:
    time.sleep(0.01)
time.sleep(0.5)
server = socket.socket(socket.AF_UNIX)
display_alive = server.connect_ex("/tmp/.X11-unix/X" + os.environ["DISPLAY"][1:]) == 0
open(report, "w").write(f"{len(received)} {display_alive}")
sys.exit(7)
"""


def wait_until(condition, seconds=30):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("timed out")
        time.sleep(0.02)


def ignored_signals(pid):
    mask = next(line for line in Path(f"/proc/{pid}/status").read_text().splitlines()
                if line.startswith("SigIgn:"))
    return {number for number in range(1, 65) if int(mask.split()[1], 16) >> (number - 1) & 1}


class WithDisplayTest(unittest.TestCase):
    def setUp(self):
        self.environment = {key: value for key, value in os.environ.items() if key != "DISPLAY"}

    def start(self, *command, prefix=(), ignored=()):
        """with-display running `command` in a process group of its own; returns it
        with the pids of its command and its Xvfb once both run."""
        script = self.start_script(*command, prefix=prefix, ignored=ignored)
        children = {}

        def both_run():
            children.update({name: pid for pid, name in children_of(script.pid)})
            return "Xvfb" in children and Path(command[0]).name[:15] in children
        wait_until(both_run)
        return script, children[Path(command[0]).name[:15]], children["Xvfb"]

    def start_script(self, *command, prefix=(), ignored=(), environment=None):
        """with-display (after `prefix`, with the `ignored` signals ignored) running
        `command`; killed with all its children at the end of the test."""
        def ignore():
            for number in ignored:
                signal.signal(number, signal.SIG_IGN)
        script = subprocess.Popen([*prefix, WithDisplay, *command],
                                  env=environment or self.environment,
                                  start_new_session=True, preexec_fn=ignore,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.addCleanup(self.kill_all, script)
        return script

    def kill_all(self, script):
        for pid, _ in children_of(script.pid):
            os.kill(pid, signal.SIGKILL)
        script.kill()
        script.wait()
        script.stderr.close()

    def assert_gone(self, *pids):
        for pid in pids:
            wait_until(lambda: not alive(pid), seconds=10)

    def test_command_keeps_its_input_and_its_status(self):
        result = subprocess.run([WithDisplay, "sh", "-c", 'cat; echo "$DISPLAY"; exit 3'],
                                input=b"table\n", capture_output=True, env=self.environment,
                                timeout=60)
        self.assertEqual(result.returncode, 3)
        self.assertRegex(result.stdout.decode(), r"^table\n:\d+\n$")

    def test_signal_no_longer_orphans_the_command(self):
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=number.name):
                script, command, xvfb = self.start("sleep", "60")
                os.kill(script.pid, number)
                self.assertEqual(script.wait(timeout=30), 128 + number)
                self.assert_gone(command, xvfb)
                self.assertEqual(script.stderr.read(), b"")

    def test_signal_reaches_the_command_once_and_the_display_outlives_it(self):
        senders = {"ToTheScript": os.kill, "ToItsProcessGroup": os.killpg}
        for sender, send in senders.items():
            for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT):
                with self.subTest(sender=sender, signal=number.name), \
                        tempfile.TemporaryDirectory() as folder:
                    ready, report = Path(folder) / "ready", Path(folder) / "report"
                    script, _, xvfb = self.start(sys.executable, "-c", CountingCommand,
                                                 ready, report)
                    wait_until(ready.exists)
                    send(script.pid, number)
                    self.assertEqual(script.wait(timeout=30), 7)
                    self.assertEqual(report.read_text(), "1 True")
                    self.assert_gone(xvfb, int(ready.read_text()))

    def test_signals_ignored_at_start_stay_ignored(self):
        cases = {"Nohup": (["nohup"], (), signal.SIGHUP),
                 "BackgroundInterrupt": ([], (signal.SIGINT,), signal.SIGINT)}
        for name, (prefix, ignored, number) in cases.items():
            with self.subTest(name):
                script, command, xvfb = self.start("sleep", "1.5", prefix=prefix,
                                                   ignored=ignored)
                self.assertIn(number, ignored_signals(command))
                os.kill(script.pid, number)
                self.assertEqual(script.wait(timeout=30), 0)
                self.assert_gone(command, xvfb)

    def test_usage_and_unknown_options_are_status_two(self):
        cases = {"NoCommand": ([], "usage: outline-extrude-with-display COMMAND [ARGUMENT...]\n"),
                 "UnknownOption": (["-x", "true"], "outline-extrude-with-display: "
                                                   "unknown option -x (see --help)\n")}
        for name, (arguments, message) in cases.items():
            with self.subTest(name):
                result = subprocess.run([WithDisplay, *arguments], capture_output=True,
                                        text=True, env=self.environment, timeout=60)
                self.assertEqual((result.returncode, result.stderr), (2, message))

    def test_options_end_before_the_command(self):
        result = subprocess.run([WithDisplay, "--", "sh", "-c", "exit 4", "--help"],
                                env=self.environment, timeout=60)
        self.assertEqual(result.returncode, 4)

    def test_live_display_with_opengl_is_used_as_it_is(self):
        # The outer one starts an Xvfb; the inner one finds it live and becomes the
        # command, so that the shell's parent is the outer one.
        outer = subprocess.Popen([WithDisplay, WithDisplay, "sh", "-c", 'echo "$PPID $DISPLAY"'],
                                 env=self.environment, stdout=subprocess.PIPE, text=True)
        output, _ = outer.communicate(timeout=60)
        self.assertEqual(outer.returncode, 0)
        self.assertRegex(output, rf"^{outer.pid} :\d+\n$")

    def test_display_without_opengl_gets_a_private_xvfb(self):
        read, write = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-extension", "GLX",
                                 "-nolisten", "tcp"], pass_fds=(write,),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        self.addCleanup(xvfb.wait)
        self.addCleanup(xvfb.terminate)
        with os.fdopen(read) as number:
            without_glx = ":" + number.readline().strip()
        result = subprocess.run([WithDisplay, "sh", "-c", 'echo "$DISPLAY"'], text=True,
                                capture_output=True, env=dict(self.environment,
                                                              DISPLAY=without_glx), timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(result.stdout, r"^:\d+\n$")
        self.assertNotEqual(result.stdout.strip(), without_glx)
        self.assertEqual(result.stderr, f"outline-extrude-with-display: note: the display "
                                        f"{without_glx} has no OpenGL (GLX); starting a "
                                        f"private Xvfb\n")

    def test_status_one_when_no_xvfb_starts(self):
        with tempfile.TemporaryDirectory() as folder:
            failing = Path(folder) / "failing"
            failing.mkdir()
            (failing / "Xvfb").write_text("#!/bin/sh\nexit 1\n")
            (failing / "Xvfb").chmod(0o755)
            cases = {"NoXvfb": (folder, "no display and no Xvfb on PATH (package xvfb)"),
                     "XvfbFails": (str(failing), f"Xvfb ({failing}/Xvfb) did not start")}
            for name, (path, message) in cases.items():
                with self.subTest(name):
                    result = subprocess.run([WithDisplay, "/bin/true"], capture_output=True,
                                            text=True, timeout=60,
                                            env=dict(self.environment, PATH=path))
                    self.assertEqual((result.returncode, result.stderr),
                                     (1, f"outline-extrude-with-display: {message}\n"))

    def test_signal_while_the_display_starts(self):
        with tempfile.TemporaryDirectory() as folder:
            started = Path(folder) / "xvfb.pid"
            stand_in = Path(folder) / "Xvfb"
            stand_in.write_text(f"#!/bin/sh\necho $$ >'{started}'\nexec sleep 60\n")
            stand_in.chmod(0o755)
            environment = dict(self.environment, PATH=f"{folder}:{os.environ['PATH']}")
            script = self.start_script("sleep", "60", environment=environment)
            wait_until(lambda: started.exists() and started.read_text().endswith("\n"))
            os.kill(script.pid, signal.SIGTERM)
            self.assertEqual(script.wait(timeout=30), 128 + signal.SIGTERM)
            self.assert_gone(int(started.read_text()))

    def test_f4_f21_display_that_cannot_serve_gets_a_private_xvfb(self):
        # A stale socket of a killed Xvfb was trusted, and a server that accepts and never
        # answers (a stalled forward) held the program in XOpenDisplay.
        stale_number = free_display_number()
        stale = Path(f"/tmp/.X11-unix/X{stale_number}")
        server = socket.socket(socket.AF_UNIX)
        server.bind(str(stale))  # bound, never listening: refused, as after a SIGKILL
        server.close()
        self.addCleanup(stale.unlink)
        silent, silent_number = silent_display()
        self.addCleanup(silent.close)
        cases = {"StaleSocket": (stale_number, "cannot open the display :{}"),
                 "NoAnswer": (silent_number, "the display :{} does not answer within 5 s")}
        for name, (number, reason) in cases.items():
            with self.subTest(name):
                result = subprocess.run([WithDisplay, "sh", "-c", 'echo "$DISPLAY"'], text=True,
                                        capture_output=True, timeout=60,
                                        env=dict(self.environment, DISPLAY=f":{number}"))
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertRegex(result.stdout, r"^:\d+\n$")
                self.assertNotEqual(result.stdout.strip(), f":{number}")
                self.assertEqual(result.stderr, "outline-extrude-with-display: note: " +
                                 reason.format(number) + "; starting a private Xvfb\n")

    def test_f7_instances_started_together_never_share_an_xvfb(self):
        # Two instances could share one Xvfb: the loser's command lost its display when
        # the winner ended. Each command asks who serves its display: it must be an Xvfb
        # started by its own outline-extrude-with-display.
        asks = ("import os, socket\n"
                "s = socket.socket(socket.AF_UNIX)\n"
                "s.connect('/tmp/.X11-unix/X' + os.environ['DISPLAY'][1:])\n"
                "pid = int.from_bytes(s.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED, 12)[:4],"
                " 'little')\n"
                "parent = open(f'/proc/{pid}/stat').read().rsplit(')', 1)[1].split()[1]\n"
                "print(int(parent) == os.getppid())\n")
        for round_number in range(3):
            with self.subTest(round=round_number):
                runs = [subprocess.Popen([WithDisplay, sys.executable, "-c", asks], text=True,
                                         env=self.environment, stdout=subprocess.PIPE)
                        for _ in range(3)]
                for run in runs:
                    output, _ = run.communicate(timeout=60)
                    self.assertEqual((run.returncode, output), (0, "True\n"))

    def test_f22_ctrl_z_stops_the_command_too(self):
        # Ctrl-Z stopped with-display alone; the command, in a session of its own, ran on.
        script, command, xvfb = self.start("sleep", "60")
        os.kill(script.pid, signal.SIGTSTP)
        wait_until(lambda: state_of(script.pid) == "T" and state_of(command) == "T", 10)
        os.kill(script.pid, signal.SIGCONT)
        wait_until(lambda: state_of(command) != "T" and state_of(script.pid) != "T", 10)
        os.kill(script.pid, signal.SIGTERM)
        self.assertEqual(script.wait(timeout=30), 128 + signal.SIGTERM)
        self.assert_gone(command, xvfb)


def free_display_number():
    """A display number that no server and no socket uses."""
    return next(n for n in range(4300, 4400) if not Path(f"/tmp/.X11-unix/X{n}").exists()
                and not Path(f"/tmp/.X{n}-lock").exists())


def silent_display():
    """A listening socket where Xlib looks first for a free display :N (its abstract
    name), which accepts connections and never answers; and N."""
    for number in range(4400, 4500):
        if Path(f"/tmp/.X11-unix/X{number}").exists():
            continue
        server = socket.socket(socket.AF_UNIX)
        try:
            server.bind(f"\0/tmp/.X11-unix/X{number}")
        except OSError:
            server.close()
            continue
        server.listen(8)
        return server, number
    raise AssertionError("no free display number")


def state_of(pid):
    """The state letter of /proc/PID/stat (R, S, T, Z...)."""
    return Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0]


if __name__ == "__main__":
    WithDisplay = sys.argv[1]
    unittest.main(argv=sys.argv[:1] + sys.argv[2:], verbosity=2)  # then unittest's own options
