#!/usr/bin/env python3
"""End-to-end tests of the built x87bench binary.

Arguments: the binary's path, then optionally a launcher (Wine, for the
Windows build) that runs it.
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

COMMAND = None  # launcher, if any, and the binary
WINDOWS = False

# The error report for each failure, by system: code and description. Wine
# reports the Windows codes with descriptions of its own, and codes of its
# own choosing for a closed pipe (233) and a closed handle (1).
ERROR_REPORTS = {
    "full device": {False: rb"I/O error 28: No space left on device", True: rb"I/O error 112: \S.*"},
    "closed pipe": {False: rb"I/O error 32: Broken pipe", True: rb"I/O error (109|232|233): \S.*"},
    "closed input": {False: rb"I/O error 9: Bad file descriptor", True: rb"I/O error [0-9]+: \S.*"},
}


def assert_error_report(test, case, stderr):
    test.assertRegex(stderr, rb"\Ax87bench: " + ERROR_REPORTS[case][WINDOWS] + rb"\n\Z")

BANNER_FIRST = b"Measure speed of floating point types (FPU calculations)"
CPU_LINE = rb"CPU (.{12})\.([0-9A-F]{5,8})"
HEADER = b"Single / Double / Extended (clocks)"
TITLES = [
    b"1. Unaligned variables (typical for Delphi compiler) ",
    b"2. Aligned variables, change PC (addition)         ",
    b"3. Aligned variables, change PC (multiplication)  ",
    b"4. Aligned variables, change PC (division)        ",
    b"5. Aligned variables, change PC (square root)     ",
    b"6. Aligned variables, change PC (sin)            ",
    b"7. Aligned variables, change PC (arctan)         ",
    b"8. Aligned variables, change PC (exp)            ",
    b"9. Aligned variables, change PC (ln)              ",
]
# Where a console shows each row's results (1-based): the hidden value
# writes move the cursor +1, -1, +1 in row 1 and +1 three times after.
RESULT_COLUMNS = [55, 55, 54, 54, 54, 53, 53, 53, 54]
SINGLE_SUM = b" 1.08793700000000E+0006"
DOUBLE_SUM = b" 9.99999999838975E+0005"
ERASE = b"\b" * 22 + b" " * 23 + b"\b" * 23
ERASE_DOUBLE = b"\b" * 22 + b" " * 22 + b"\b" * 24


def hidden_values(row):
    """The 91 bytes each cell writes after its timed loop, per cell of a row."""
    if row == 0:
        return [SINGLE_SUM + ERASE, DOUBLE_SUM + ERASE_DOUBLE, SINGLE_SUM + ERASE]
    return [SINGLE_SUM + ERASE] * 3


def figure(separator):
    sep = re.escape(separator)
    return rb"-?(?:\d+" + sep + rb"\d\d|\d(?:" + sep + rb"\d+)?E\d\d)"


def report_pattern(separator=b"."):
    """The whole report as a regular expression: text exact, figures by shape."""
    fig = figure(separator)
    parts = [re.escape(BANNER_FIRST + b"\r\n"), rb"[^ \r\n][^\r\n]*\r\n", rb"(?:  [^ \r\n][^\r\n]*\r\n){3}", rb"\r\n"]
    parts.append(rb"CPU .{12}\.[0-9A-F]{5,8}\r\n\r\n")
    parts.append(re.escape(HEADER + b"\r\n\r\n"))
    for row, title in enumerate(TITLES):
        cells = hidden_values(row)
        parts.append(re.escape(title))
        parts.append(re.escape(cells[0]))
        parts.append(re.escape(cells[1]))
        parts.append(re.escape(cells[2]))
        parts.append(b"(" + fig + rb" / " + fig + rb" / " + fig + rb")\r\n")
    return re.compile(b"".join(parts) + rb"\Z", re.S)


def run(stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, env=None, input_bytes=None):
    return subprocess.run(COMMAND, stdin=stdin if input_bytes is None else None, input=input_bytes,
                          stdout=stdout, stderr=subprocess.PIPE, env=env, timeout=600)


def wait_with_usage(proc):
    """Exit code and resource usage of this one child."""
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    return proc.returncode, usage


class RedirectedReport(unittest.TestCase):
    """Standard output to a file, standard input empty."""

    @classmethod
    def setUpClass(cls):
        with tempfile.TemporaryFile() as out:
            cls.result = run(stdout=out)
            out.seek(0)
            cls.report = out.read()

    def test_exit_code_zero_and_quiet_stderr(self):
        self.assertEqual(self.result.returncode, 0)
        self.assertEqual(self.result.stderr, b"")

    def test_report_bytes(self):
        match = report_pattern().match(self.report)
        self.assertIsNotNone(match, "report does not have the expected bytes:\n%r" % self.report)

    def test_result_lines_have_two_separators(self):
        for line in report_pattern().match(self.report).groups():
            self.assertEqual(line.count(b" / "), 2)
            self.assertFalse(line.endswith(b" / "))


    def test_cpu_line_names_this_processor(self):
        vendor, signature = re.search(CPU_LINE, self.report, re.S).groups()
        info = {}
        with open("/proc/cpuinfo") as cpuinfo:
            for line in cpuinfo:
                key, _, value = line.partition(":")
                info.setdefault(key.strip(), value.strip())
        signature = int(signature, 16)
        family = (signature >> 8) & 0xF
        model = (signature >> 4) & 0xF
        if family in (6, 15):
            model += ((signature >> 16) & 0xF) << 4
        if family == 15:
            family += (signature >> 20) & 0xFF
        self.assertEqual(vendor.decode(), info["vendor_id"])
        self.assertEqual((family, model, signature & 0xF),
                         (int(info["cpu family"]), int(info["model"]), int(info["stepping"])))


class Input(unittest.TestCase):
    def test_long_line_without_newline_is_discarded_in_constant_memory(self):
        # Through a pipe: a program that kept the line would grow past the
        # bound. Windows reads a pipe it cannot peek at a byte at a time
        # (Wine lets it peek at none), hence a shorter line there.
        size = (48 if WINDOWS else 256) << 20
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            reader, writer = os.pipe()
            proc = subprocess.Popen(COMMAND, stdin=reader, stdout=out, stderr=err)
            os.close(reader)
            chunk = memoryview(b"x" * (1 << 20))
            sent = 0
            try:
                while sent < size:
                    sent += os.write(writer, chunk[:size - sent])
            except BrokenPipeError:
                pass
            finally:
                os.close(writer)
            code, usage = wait_with_usage(proc)
            err.seek(0)
            stderr = err.read()
        # Whatever ended the reading side early says so here.
        self.assertEqual((code, stderr, sent), (0, b"", size), "exit code, standard error, bytes sent")
        self.assertLess(usage.ru_maxrss, 32 << 10, "peak KiB")

    def test_one_line_is_taken_and_the_rest_left_in_a_file(self):
        with tempfile.TemporaryFile() as stdin, tempfile.TemporaryFile() as out:
            stdin.write(b"typed text\nnext line\n")
            stdin.seek(0)
            result = run(stdin=stdin, stdout=out)
            self.assertEqual(result.returncode, 0)
            self.assertEqual(os.lseek(stdin.fileno(), 0, os.SEEK_CUR), len(b"typed text\n"))

    def test_one_line_is_taken_and_the_rest_left_in_a_pipe(self):
        for writes in ([b"first\nsecond\n"], [b"fir", b"st\nsec", b"ond\n"]):
            reader, writer = os.pipe()
            try:
                with tempfile.TemporaryFile() as out:
                    proc = subprocess.Popen(COMMAND, stdin=reader, stdout=out, stderr=subprocess.PIPE)
                    for part in writes:
                        os.write(writer, part)
                    os.close(writer)
                    writer = None
                    _, stderr = proc.communicate(timeout=600)
                self.assertEqual((proc.returncode, stderr), (0, b""))
                self.assertEqual(os.read(reader, 100), b"second\n", writes)
            finally:
                os.close(reader)
                if writer is not None:
                    os.close(writer)

    def test_message_pipe_empty_messages_and_lines_across_messages(self):
        # Some Windows launchers give a message-mode pipe: an empty message
        # reads as nothing taken, and a read shorter than a message fails
        # with "more data" though it took its bytes. Neither is the end.
        feeder = os.environ.get("X87BENCH_MESSAGE_PIPE")
        if not WINDOWS or not feeder:
            self.skipTest("message-mode pipes are Windows' (X87BENCH_MESSAGE_PIPE names the feeder)")
        program = "Z:" + os.path.abspath(COMMAND[-1]).replace("/", "\\")
        with tempfile.TemporaryFile() as out:
            result = subprocess.run(COMMAND[:-1] + [feeder, program, "", "ab", "c\\nrest"], stdin=subprocess.DEVNULL,
                                    stdout=out, stderr=subprocess.PIPE, timeout=600)
        self.assertEqual((result.returncode, result.stderr), (0, b""))

    def test_closed_standard_input_is_an_io_error(self):
        with tempfile.TemporaryFile() as out:
            result = subprocess.run(COMMAND, stdout=out, stderr=subprocess.PIPE, timeout=600,
                                    preexec_fn=lambda: os.close(0))
            out.seek(0)
            report = out.read()
        self.assertEqual(result.returncode, 1)
        assert_error_report(self, "closed input", result.stderr)
        self.assertIsNotNone(report_pattern().match(report), "the report is complete before the wait")


class Output(unittest.TestCase):
    def test_full_device_ends_the_run_after_the_banner(self):
        with open("/dev/full", "wb") as full, tempfile.TemporaryFile() as err:
            proc = subprocess.Popen(COMMAND, stdin=subprocess.DEVNULL, stdout=full, stderr=err)
            code, usage = wait_with_usage(proc)
            err.seek(0)
            stderr = err.read()
        self.assertEqual(code, 1)
        assert_error_report(self, "full device", stderr)
        # No measurement ran: a single row takes far more processor time.
        self.assertLess(usage.ru_utime, 0.1)

    def test_closed_pipe_is_an_io_error_not_a_signal(self):
        reader, writer = os.pipe()
        os.close(reader)
        try:
            result = subprocess.run(COMMAND, stdin=subprocess.DEVNULL, stdout=writer,
                                    stderr=subprocess.PIPE, timeout=60)
        finally:
            os.close(writer)
        self.assertEqual(result.returncode, 1)
        assert_error_report(self, "closed pipe", result.stderr)


class OtherErrors(unittest.TestCase):
    def test_failed_allocation_after_the_block_is_reported(self):
        # A build of the program whose every allocation after the variable
        # block fails.
        failing = os.environ.get("X87BENCH_FAILING_NEW")
        if not failing:
            self.skipTest("X87BENCH_FAILING_NEW names no failing build")
        result = subprocess.run(COMMAND[:-1] + [failing], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=600)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, b"x87bench: out of memory\n")
        self.assertTrue(result.stdout.startswith(BANNER_FIRST))
        self.assertNotIn(HEADER, result.stdout)


class CommaLocale(unittest.TestCase):
    def test_results_take_the_locale_separator_hidden_values_keep_the_point(self):
        with tempfile.TemporaryDirectory() as locales:
            subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8", os.path.join(locales, "de_DE.UTF-8")],
                           check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if not os.path.isdir(os.path.join(locales, "de_DE.UTF-8")):
                self.skipTest("no locale sources to build de_DE from (apt-get install locales)")
            env = dict(os.environ, LOCPATH=locales, LC_ALL="de_DE.UTF-8")
            with tempfile.TemporaryFile() as out:
                result = run(stdout=out, env=env)
                out.seek(0)
                report = out.read()
        self.assertEqual(result.returncode, 0)
        match = report_pattern(b",").match(report)
        self.assertIsNotNone(match, "report with ',' results:\n%r" % report)
        self.assertNotIn(b".", b"".join(match.groups()))


class Terminal(unittest.TestCase):
    """The report as a terminal (tmux) renders it, backspaces and all."""

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket] + list(args), check=True,
                              stdout=subprocess.PIPE, timeout=60).stdout.decode()

    def test_rendered_columns_and_the_wait_for_enter(self):
        if shutil.which("tmux") is None:
            self.skipTest("tmux is not installed")
        self.socket = "x87bench-%d" % os.getpid()
        command = " ".join(shlex.quote(part) for part in COMMAND)
        self.tmux("-f", "/dev/null", "new-session", "-d", "-x", "120", "-y", "40",
                  "sh -c '%s; echo EXIT=$?; sleep 600'" % command.replace("'", "'\\''"))
        try:
            deadline = time.monotonic() + 600
            screen = []
            while time.monotonic() < deadline:
                screen = self.tmux("capture-pane", "-p").split("\n")
                if len(screen) > 18 and screen[18].startswith("9."):
                    if re.search(r"/ .* / \S+$", screen[18]):
                        break
                time.sleep(0.2)
            self.assertEqual(self.tmux("display-message", "-p", "#{cursor_x},#{cursor_y}").strip(),
                             "0,19", "cursor at the start of line 20 while waiting")
            self.assertEqual(screen[0], BANNER_FIRST.decode())
            self.assertEqual([screen[5], screen[7], screen[9]], ["", "", ""])
            self.assertTrue(screen[6].startswith("CPU "))
            self.assertEqual(screen[8], HEADER.decode())
            for row, (title, column) in enumerate(zip(TITLES, RESULT_COLUMNS)):
                line = screen[10 + row]
                self.assertEqual(line[:column - 1], title.decode().ljust(column - 1), line)
                self.assertRegex(line[column - 1:], "^" + figure(b".").decode() + " / ")
            self.tmux("send-keys", "typed text", "Enter")
            deadline = time.monotonic() + 60
            while "EXIT=" not in "".join(screen) and time.monotonic() < deadline:
                time.sleep(0.1)
                screen = self.tmux("capture-pane", "-p").split("\n")
            self.assertIn("EXIT=0", screen)
        finally:
            self.tmux("kill-server")


if __name__ == "__main__":
    COMMAND = [os.path.abspath(sys.argv.pop(1))]
    if len(sys.argv) > 1:
        COMMAND.insert(0, sys.argv.pop(1))
        WINDOWS = COMMAND[-1].endswith(".exe")
    unittest.main(verbosity=2)
