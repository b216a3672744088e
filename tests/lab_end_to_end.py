#!/usr/bin/env python3
"""End-to-end tests of the built x87lab binary.

Arguments: the binary's path, then optionally a launcher (Wine, for the
Windows build) that runs it.
"""

import json
import math
import os
import pty
import re
import select
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

COMMAND = None  # launcher, if any, and the binary
WINDOWS = False
COMPARE = "/usr/share/benchmark/compare.py"
# Debian's Python, which has the scipy that compare.py imports.
SYSTEM_PYTHON = "/usr/bin/python3"
CELLS = ["cells/row%d/%s" % (row, kind) for row in range(1, 10) for kind in ("single", "double", "extended")]
CONTEXT_KEYS = ["date", "host_name", "executable", "num_cpus", "mhz_per_cpu", "x87lab_version", "build",
                "cpu_text", "tsc_mhz", "cycles_per_tick_before", "cycles_per_tick_after"]
MACHINE_KEYS = ["cpu_brand", "cpu_family", "cpu_model", "cpu_stepping", "hypervisor", "cpu_bound"]


def cpuinfo():
    """The first processor's entry in /proc/cpuinfo: the system's own reading of CPUID."""
    entry = {}
    with open("/proc/cpuinfo") as stream:
        for line in stream:
            if not line.strip():
                break
            key, _, value = line.partition(":")
            entry[key.strip()] = value.strip()
    return entry


def check_machine(test, context, cpu=0, held=True):
    """The machine identity in a result's context, against the system's reading."""
    for key in MACHINE_KEYS:
        test.assertIn(key, context)
    test.assertEqual(context["cpu_bound"], {"cpu": cpu, "held": held})
    if not os.path.exists("/proc/cpuinfo"):
        return
    entry = cpuinfo()
    test.assertEqual((context["cpu_family"], context["cpu_model"], context["cpu_stepping"]),
                     (int(entry["cpu family"]), int(entry["model"]), int(entry["stepping"])))
    test.assertEqual(context["hypervisor"], "hypervisor" in entry["flags"].split())
    test.assertEqual(" ".join(context["cpu_brand"].split()), " ".join(entry["model name"].split()))


def lab(*args, **kwargs):
    kwargs.setdefault("stdin", subprocess.DEVNULL)
    kwargs.setdefault("stdout", subprocess.PIPE)
    kwargs.setdefault("stderr", subprocess.PIPE)
    return subprocess.run(COMMAND + list(args), timeout=900, **kwargs)


def lab_with_usage(*args, **kwargs):
    """Exit code, stderr and resource usage of this one child."""
    proc = subprocess.Popen(COMMAND + list(args), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, **kwargs)
    stderr = proc.stderr.read()
    proc.stderr.close()
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    return proc.returncode, stderr, usage


def iterations(results, name):
    return [b for b in results["benchmarks"] if b["run_name"] == name and b["run_type"] == "iteration"]


class CommandLine(unittest.TestCase):
    def test_usage_errors_name_the_fault_and_exit_2(self):
        cases = [
            ([], b"subcommand"),
            (["bogus"], b"bogus"),
            (["cells", "--bogus"], b"--bogus"),
            (["cells", "--repeat", "0"], b"--repeat"),
            (["cells", "--repeat", "1001"], b"--repeat"),
            (["cells", "--repeat", "x"], b"--repeat"),
            (["cells", "--cpu", "-1"], b"--cpu"),
            (["cells", "--json"], b"--json"),
            (["cells", "--csv"], b"--csv"),
            (["latency", "--filter", "("], b"--filter"),
            (["latency", "--filter", "^nothing$"], b"--filter"),
            (["latency", "--repeat", "0"], b"--repeat"),
            (["verify", "--group", "bogus"], b"bogus"),
            (["verify", "--skip", "bogus"], b"--skip: no group bogus"),
            (["verify", "--skip", "special", "--group", "special"], b"--skip"),
            (["verify", "--repeat", "3"], b"verify has no option --repeat"),
            (["verify", "--repeat=3"], b"verify has no option --repeat"),
            (["--bogus"], b"unknown option --bogus"),
            (["cells", "--repeat", "abc"], b"--repeat: abc is not a whole number from 1 to 1000"),
            (["cells", "--repeat=0x10"], b"--repeat: 0x10 is not a whole number"),
            (["latency", "--repeat", "1e3"], b"--repeat: 1e3 is not"),
            (["cells", "--cpu", "0x1"], b"--cpu: 0x1 is not a whole number from 0 to 1023"),
            (["cells", "--filter", "row10"], b"close names: cells/row1/"),
            (["latency", "--filter", "^fadd/pc23"], b"close names: latency/fadd/pc24/"),
            (["sweep"], b"no sweep named; the sweeps: fsin, fcos"),
            (["sweep", "fsinx"], b"no sweep 'fsinx'"),
            (["sweep", "fsin", "--filter", "^x9"], b"close names: sweep/fsin/pc64/"),
        ]
        for args, named in cases:
            code, stderr, usage = lab_with_usage(*args)
            self.assertEqual(code, 2, args)
            self.assertIn(named, stderr, args)
            for misleading in (b"not in range", b"A subcommand is required", b"not expected"):
                if args:
                    self.assertNotIn(misleading, stderr, args)
            self.assertRegex(stderr, rb"\Ax87lab: [^\n]*--help[^\n]*\n\Z", args)
            self.assertLess(usage.ru_utime, 0.5, "nothing is measured: %s" % args)

    def test_help_and_version(self):
        for args, shows in ((["--help"], b"cells"), (["--help"], b"latency"),
                            (["cells", "--help"], b"--repeat"), (["latency", "--help"], b"--filter"),
                            (["--version"], b"x87lab ")):
            result = lab(*args)
            self.assertEqual(result.returncode, 0, args)
            self.assertIn(shows, result.stdout, args)
        self.assertRegex(lab("--version").stdout, rb"\Ax87lab \d+\.\d+\.\d+\r?\n\Z")
        self.assertIn(b"verify", lab("--help").stdout)


class ResultFiles(unittest.TestCase):
    def test_unwritable_destination_fails_before_measuring(self):
        with tempfile.TemporaryDirectory() as folder:
            for option in ("--json", "--csv"):
                path = os.path.join(folder, "missing", "result")
                code, stderr, usage = lab_with_usage("cells", option, path)
                self.assertEqual(code, 1)
                self.assertIn(path.encode(), stderr)
                self.assertLess(usage.ru_utime, 0.5, "nothing is measured")
            self.assertEqual(os.listdir(folder), [])

    def test_interrupt_leaves_no_result_file(self):
        if WINDOWS:
            self.skipTest("Ctrl-C is a console event on Windows, not a signal Wine passes on")
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "result.json")
            proc = subprocess.Popen(COMMAND + ["cells", "--quiet", "--json", path, "--csv", path + ".csv"],
                                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            time.sleep(1.5)
            proc.send_signal(signal.SIGINT)
            started = time.monotonic()
            proc.communicate(timeout=60)
            self.assertEqual(proc.returncode, 130)
            self.assertLess(time.monotonic() - started, 5, "ends promptly")
            self.assertEqual(os.listdir(folder), [])

    def test_interrupt_clears_the_progress_line(self):
        if WINDOWS:
            self.skipTest("Ctrl-C is a console event on Windows, not a signal Wine passes on")
        master, slave = pty.openpty()
        proc = subprocess.Popen(COMMAND + ["cells"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=slave)
        seen = b""
        while b"round" not in seen:
            self.assertTrue(select.select([master], [], [], 60)[0], "progress appears")
            seen += os.read(master, 4096)
        proc.send_signal(signal.SIGINT)
        self.assertEqual(proc.wait(timeout=60), 130)
        # The slave stays open here, so what the child wrote is all still to
        # be read, not lost to a hang-up.
        while select.select([master], [], [], 2)[0]:
            seen += os.read(master, 4096)
        os.close(slave)
        os.close(master)
        self.assertTrue(seen.endswith(b"\r\x1b[K"), seen[-80:])

    def test_full_standard_output_is_an_error(self):
        with open("/dev/full", "wb") as full:
            result = lab("cells", "--repeat", "1", "--quiet", stdout=full)
        self.assertEqual(result.returncode, 1)
        self.assertRegex(result.stderr, rb"\Ax87lab: cannot write the table: .+\n\Z")


class Destinations(unittest.TestCase):
    """Every kind of destination: what it exits with, and that it keeps its kind."""

    def kind(self, path):
        mode = os.lstat(path).st_mode
        for name in ("S_ISLNK", "S_ISREG", "S_ISDIR", "S_ISCHR", "S_ISFIFO"):
            if getattr(stat, name)(mode):
                return name[4:].lower()
        return "other"

    def devices(self, folder):
        """/dev/null and /dev/full, or as root twins of them in the folder: a fault
        that replaced a device must not take the machine's own."""
        if WINDOWS:
            return None, None
        if os.geteuid() != 0:
            return "/dev/null", "/dev/full"
        twins = []
        for name, minor in (("null", 3), ("full", 7)):
            path = os.path.join(folder, name)
            try:
                os.mknod(path, stat.S_IFCHR | 0o666, os.makedev(1, minor))
            except OSError:
                return None, None
            twins.append(path)
        return twins

    def test_table_of_destinations(self):
        with tempfile.TemporaryDirectory() as folder:
            def place(name):
                return os.path.join(folder, name)
            null, full = self.devices(folder)
            os.mkdir(place("dir"))
            if not WINDOWS:
                os.symlink(place("linked"), place("link-to-file"))
                os.symlink(place("missing-target"), place("dangling"))
                os.mkfifo(place("fifo"))
            if null is not None:
                os.symlink(null, place("link-to-null"))
            # args, exit code, the paths and the kinds they keep, the path that
            # then holds the JSON result, POSIX only (or a device needed).
            rows = [
                (["--json", place("file")], 0, {"file": "reg"}, place("file"), False),
                (["--json", place("new")], 0, {"new": "reg"}, place("new"), False),
                (["--json", place("link-to-file")], 0, {"link-to-file": "lnk", "linked": "reg"},
                 place("linked"), True),
                (["--json", place("dangling")], 0, {"dangling": "lnk", "missing-target": "reg"},
                 place("missing-target"), True),
                (["--json", place("link-to-null")], 0, {"link-to-null": "lnk", null: "chr"}, None, "device"),
                (["--json", null], 0, {null: "chr"}, None, "device"),
                (["--csv", null], 0, {null: "chr"}, None, "device"),
                (["--json", full], 1, {full: "chr"}, None, "device"),
                (["--json", place("fifo")], 0, {"fifo": "fifo"}, "fifo", True),
                (["--json", place("dir")], 2, {"dir": "dir"}, None, False),
                (["--csv", place("dir")], 2, {"dir": "dir"}, None, False),
                (["--json", ""], 2, {}, None, False),
                (["--csv", ""], 2, {}, None, False),
                (["--json", place("twice"), "--csv", os.path.join(folder, "dir", "..", "twice")], 2,
                 {"twice": "reg"}, None, False),
                (["--json", place("fresh"), "--csv", os.path.join(folder, ".", "fresh")], 2, {}, None, False),
                (["--json", place("file"), "--csv", place("dir")], 2, {"file": "reg"}, None, False),
            ]
            for args, code, kinds, holder, posix in rows:
                if posix and WINDOWS or posix == "device" and null is None:
                    continue
                for name in ("file", "linked", "twice"):
                    with open(place(name), "w") as stream:
                        stream.write("kept\n")
                reader = None
                if holder == "fifo":
                    reader = subprocess.Popen(["cat", place("fifo")], stdout=subprocess.PIPE)
                result = lab("verify", "--group", "special", "--quiet", *args)
                self.assertEqual(result.returncode, code, (args, result.stderr))
                if code == 0:
                    self.assertEqual(result.stderr, b"", args)
                else:
                    self.assertRegex(result.stderr, rb"\Ax87lab: [^\n]+\n\Z", args)
                for path, kind in kinds.items():
                    self.assertEqual(self.kind(place(path)), kind, (args, path))
                content = None
                if reader is not None:
                    content = reader.communicate(timeout=60)[0]
                elif holder is not None:
                    with open(holder, "rb") as stream:
                        content = stream.read()
                if content is not None:
                    self.assertIn("checks", json.loads(content), args)
                if code == 2:
                    # Refused before anything ran: files keep what they held.
                    for name in ("file", "twice"):
                        with open(place(name)) as stream:
                            self.assertEqual(stream.read(), "kept\n", (args, name))
                if code == 2:
                    code_cells, _, usage = lab_with_usage("cells", *args)
                    self.assertEqual(code_cells, 2, args)
                    self.assertLess(usage.ru_utime, 0.5, "nothing is measured: %s" % args)
            self.assertEqual([name for name in os.listdir(folder) if "partial" in name], [])

    def test_closed_standard_output_is_found_before_measuring(self):
        if WINDOWS:
            self.skipTest("a closed standard output is a POSIX shell's doing")
        proc = subprocess.Popen(["sh", "-c", 'exec "$@" >&-', "sh"] + COMMAND + ["cells"],
                                stdin=subprocess.DEVNULL, stderr=subprocess.PIPE)
        stderr = proc.stderr.read()
        proc.stderr.close()
        _, status, usage = os.wait4(proc.pid, 0)
        self.assertEqual(os.waitstatus_to_exitcode(status), 1)
        self.assertRegex(stderr, rb"\Ax87lab: [^\n]*standard output[^\n]*\n\Z")
        self.assertLess(usage.ru_utime, 0.5, "nothing is measured")

    def test_standard_output_named_as_a_file_is_written_after_the_table(self):
        if WINDOWS:
            self.skipTest("/proc/self/fd is Linux's")
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "out")
            with open(path, "wb") as out:
                result = lab("verify", "--group", "special", "--quiet", "--json", "/proc/self/fd/1", stdout=out)
            self.assertEqual((result.returncode, result.stderr), (0, b""))
            with open(path) as stream:
                table, _, rest = stream.read().partition("summary:")
            self.assertIn("special ", table)
            self.assertIn("checks", json.loads(rest[rest.index("{"):]))
            self.assertEqual(os.listdir(folder), ["out"])

    def test_a_reader_that_stops_ends_the_run_quietly(self):
        # The reader's end is closed before x87lab writes: every write finds it gone.
        for args in (["verify", "--group", "special"], ["verify", "--group", "special", "--json", "-"],
                     ["latency", "--list"]):
            read, write = os.pipe()
            os.close(read)
            try:
                result = lab(*args, stdout=write)
            finally:
                os.close(write)
            self.assertEqual((result.returncode, result.stderr), (0, b""), args)


class Names(unittest.TestCase):
    """--list names each item; the name fed back through --filter selects it alone."""

    def listed(self, command, *args):
        result = lab(command, "--list", *args)
        self.assertEqual((result.returncode, result.stderr), (0, b""), args)
        return result.stdout.decode().splitlines()

    def test_every_listed_name_selects_itself(self):
        cells = self.listed("cells")
        self.assertEqual(cells, CELLS)
        latency = self.listed("latency")
        self.assertEqual(len(set(latency)), len(latency))
        for name in latency:
            self.assertRegex(name, r"^(latency|throughput)/[a-z0-9-]+/pc(24|53|64)/[a-z0-9.e+-]+$")
        for command, names in (("cells", cells), ("latency", latency)):
            for name in names:
                self.assertEqual(self.listed(command, "--filter", name), [name])

    def test_table_names_select_what_the_table_shows(self):
        self.assertEqual(self.listed("cells", "--filter", "row4/double"), ["cells/row4/double"])
        self.assertEqual(self.listed("latency", "--filter", "fadd/pc24/normal"),
                         ["latency/fadd/pc24/normal", "throughput/fadd/pc24/normal"])
        self.assertEqual(self.listed("latency", "--filter", "^fadd/pc24"),
                         ["latency/fadd/pc24/normal", "throughput/fadd/pc24/normal",
                          "latency/fadd/pc24/denormal", "throughput/fadd/pc24/denormal"])
        self.assertEqual(self.listed("latency", "--filter", "^latency/fdiv/pc24/(normal|one)$"),
                         ["latency/fdiv/pc24/normal", "latency/fdiv/pc24/one"])

    def test_what_is_measured_is_what_is_listed(self):
        for command, name in (("cells", "cells/row2/single"), ("latency", "latency/fpatan/pc64/x1"),
                              ("latency", "throughput/fabs/pc64/normal")):
            result = lab(command, "--filter", name, "--repeat", "010", "--quiet", "--json", "-")
            self.assertEqual(result.returncode, 0, result.stderr)
            runs = [b for b in json.loads(result.stdout)["benchmarks"] if b["run_type"] == "iteration"]
            self.assertEqual({b["run_name"] for b in runs}, {name})
            # Ten rounds of a cell; a latency figure of at least ten tries,
            # kept or discarded.
            if command == "cells":
                self.assertEqual([b["repetition_index"] for b in runs], list(range(10)), "--repeat 010 is ten")
            else:
                self.assertGreaterEqual(runs[0]["tries"] + runs[0]["rejected_tries"], 10, "--repeat 010 is ten")

    def test_a_refused_binding_is_recorded(self):
        result = lab("verify", "--group", "special", "--cpu", "1023", "--json", "-")
        self.assertEqual(result.returncode, 0)
        check_machine(self, json.loads(result.stdout)["context"], cpu=1023, held=False)
        table = lab("verify", "--group", "special", "--cpu", "1023", "--quiet").stdout.decode()
        self.assertIn("not bound: CPU 1023 refused", table.splitlines()[0])


class Cells(unittest.TestCase):
    """Two real runs: JSON on standard output, and JSON and CSV to files."""

    @classmethod
    def setUpClass(cls):
        cls.first = lab("cells", "--repeat", "2", "--json", "-", "--quiet")
        cls.folder = tempfile.TemporaryDirectory()
        cls.json_path = os.path.join(cls.folder.name, "second.json")
        cls.csv_path = os.path.join(cls.folder.name, "second.csv")
        cls.second = lab("cells", "--repeat", "3", "--json", cls.json_path, "--csv", cls.csv_path)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_json_on_standard_output(self):
        self.assertEqual((self.first.returncode, self.first.stderr), (0, b""))
        results = json.loads(self.first.stdout)
        for key in CONTEXT_KEYS:
            self.assertIn(key, results["context"])
        self.assertEqual(results["context"]["executable"], "x87lab")
        check_machine(self, results["context"])
        self.assertIn(results["context"]["build"], ("x86-64", "i386", "win32"))
        self.assertEqual([b["run_name"] for b in results["benchmarks"] if b["run_type"] == "iteration"],
                         [name for name in CELLS for _ in range(2)])
        for name in CELLS:
            runs = iterations(results, name)
            self.assertEqual([r["repetition_index"] for r in runs], [0, 1])
            for run in runs:
                self.assertEqual((run["time_unit"], run["iterations"], run["repetitions"]), ("ns", 10000000, 2))
                self.assertGreater(run["ticks"], 0)
                self.assertGreater(run["cycles"], 0)
            aggregates = [b["aggregate_name"] for b in results["benchmarks"]
                          if b["run_name"] == name and b["run_type"] == "aggregate"]
            self.assertEqual(aggregates, ["mean", "median", "stddev"])

    def test_table_and_files(self):
        self.assertEqual((self.second.returncode, self.second.stderr), (0, b""), "no progress off a terminal")
        table = self.second.stdout.decode()
        for name in CELLS:
            self.assertRegex(table, r"(?m)^%s +\d+\.\d\d +\d+\.\d\d +\d+\.\d\d +\d+\.\d\d( +\*)?$"
                             % re.escape(name[len("cells/"):]))
        self.assertRegex(table, r"(?m)^loop frame +\d+\.\d\d")
        self.assertRegex(table, r"(?m)^core cycles per TSC tick: \d\.\d{4} before, \d\.\d{4} after")
        self.assertRegex(table, r"(?m)^TSC \d+\.\d MHz")
        with open(self.json_path) as stream:
            results = json.load(stream)
        self.assertEqual(len([b for b in results["benchmarks"] if b["run_type"] == "iteration"]), 27 * 3)
        with open(self.csv_path) as stream:
            lines = stream.read().splitlines()
        self.assertEqual(lines[0], "name,repetition,ticks,cycles")
        self.assertEqual([line.split(",")[:2] for line in lines[1:]],
                         [[name, str(r)] for name in CELLS for r in range(3)])
        self.assertEqual(sorted(os.listdir(self.folder.name)), ["second.csv", "second.json"])

    def test_compare_py_lists_every_cell(self):
        if not os.path.exists(COMPARE):
            self.skipTest("compare.py is not installed (apt-get install libbenchmark-tools)")
        first = os.path.join(self.folder.name, "first.json")
        with open(first, "wb") as stream:
            stream.write(self.first.stdout)
        try:
            result = subprocess.run([SYSTEM_PYTHON, COMPARE, "--no-color", "benchmarks", first, self.json_path],
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
        finally:
            os.remove(first)
        output = result.stdout.decode()
        self.assertEqual(result.returncode, 0, output)
        for name in CELLS:
            self.assertRegex(output, r"(?m)^%s +[-+]" % re.escape(name), output)


class Latency(unittest.TestCase):
    """A filtered table: FADD, whose precision control is an axis, and FSIN
    across its arguments."""

    FILTER = "^(latency|throughput)/(fadd|fsin)/"
    NAMES = ["%s/fadd/pc%d/%s" % (kind, pc, operand) for pc in (24, 53, 64) for operand in ("normal", "denormal")
             for kind in ("latency", "throughput")] + \
            ["%s/fsin/pc64/%s" % (kind, arg) for arg in ("x0", "x1e-10", "x0.1", "x1.0", "x3.14", "x1e6", "x9.2e18")
             for kind in ("latency", "throughput")]

    @classmethod
    def setUpClass(cls):
        cls.runs = [lab("latency", "--quiet", "--repeat", "3", "--filter", cls.FILTER, "--json", "-")
                    for _ in range(2)]

    def test_json_names_labels_and_figures(self):
        for run in self.runs:
            self.assertEqual((run.returncode, run.stderr), (0, b""))
            results = json.loads(run.stdout)
            # Machine facts that nothing here reads are not claimed.
            self.assertNotIn("cpu_scaling_enabled", results["context"])
            self.assertNotIn("library_build_type", results["context"])
            self.assertGreaterEqual(results["context"]["calibrations"], len(self.NAMES) // 2 + 1)
            check_machine(self, results["context"])
            iterations = [b for b in results["benchmarks"] if b["run_type"] == "iteration"]
            self.assertEqual(sorted({b["run_name"] for b in iterations}), sorted(self.NAMES))
            # The figures themselves are not judged: the machine is shared.
            for item in iterations:
                self.assertNotIn("error_occurred", item)
                self.assertGreaterEqual(item["cycles"], 0)
                self.assertGreaterEqual(item["ticks"], 0)
                self.assertTrue(item["label"], item["name"])
                self.assertIsInstance(item["settled"], bool)
                # An unsettled figure says why; a settled one says nothing.
                self.assertEqual("unsettled" in item, not item["settled"], item)
                # The instructions of the N run: passes of 8 links, eight
                # instructions a link for the accumulators.
                per_pass = 8 * (8 if item["name"].startswith("throughput/fadd") else 1)
                self.assertEqual(item["iterations"] % per_pass, 0, item)
                self.assertGreater(item["iterations"], 0)
            closed = [b["label"] for b in iterations if b["run_name"] == "latency/fsin/pc64/x0.1"]
            self.assertIn("2 FADD latencies subtracted", closed[0])

    def test_compare_py_accepts_two_results(self):
        if not os.path.exists(COMPARE):
            self.skipTest("compare.py is not installed (apt-get install libbenchmark-tools)")
        with tempfile.TemporaryDirectory() as folder:
            paths = []
            for index, run in enumerate(self.runs):
                paths.append(os.path.join(folder, "%d.json" % index))
                with open(paths[-1], "wb") as stream:
                    stream.write(run.stdout)
            result = subprocess.run([SYSTEM_PYTHON, COMPARE, "--no-color", "benchmarks"] + paths,
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
        output = result.stdout.decode()
        self.assertEqual(result.returncode, 0, output)
        for name in self.NAMES:
            self.assertRegex(output, r"(?m)^%s +[-+]" % re.escape(name), output)


def extended(hex_text):
    """An 80-bit value from its 20 hexadecimal digits, as a Fraction."""
    from fractions import Fraction
    bits = int(hex_text, 16)
    sign, exponent, significand = bits >> 79, (bits >> 64) & 0x7FFF, bits & (2 ** 64 - 1)
    value = Fraction(significand) * Fraction(2) ** (max(exponent, 1) - 16383 - 63)
    return -value if sign else value


class Sweep(unittest.TestCase):
    """A whole sweep measured: every point listed, in order, with its figure
    and its argument in each form."""

    SWEEPS = ["fsin", "fcos", "fsincos", "fptan", "f2xm1", "fyl2x", "fyl2xp1", "fpatan", "fdivr", "fsqrt",
              "denormal"]

    def test_the_points_in_order_each_measured(self):
        self.assertEqual(lab("sweep", "--list").stdout.decode().split(), self.SWEEPS)
        listed = lab("sweep", "f2xm1", "--list").stdout.decode().split()
        run = lab("sweep", "f2xm1", "--repeat", "1", "--quiet", "--json", "-")
        self.assertEqual((run.returncode, run.stderr), (0, b""))
        results = json.loads(run.stdout)
        self.assertEqual(results["context"]["sweep"], {"instruction": "f2xm1", "argument": "x", "axis": "linear"})
        points = results["benchmarks"]
        self.assertEqual([b["name"] for b in points], listed)
        self.assertEqual(len(listed), 17)
        for point in points:
            self.assertNotIn("error_occurred", point)
            self.assertGreater(point["cycles"], 0, point["name"])
            self.assertTrue(point["label"])
            self.assertEqual(point["series"], "x")
            self.assertEqual(extended(point["argument_hex"]), point["argument"], point["name"])
            self.assertEqual(point["name"], "sweep/f2xm1/pc64/x" + point["argument_text"])
            if point["argument"] == 0:
                self.assertIsNone(point["argument_log2"])
            else:
                self.assertAlmostEqual(point["argument_log2"], math.log2(abs(point["argument"])))
        arguments = [b["argument"] for b in points]
        self.assertEqual(arguments, sorted(arguments))
        self.assertEqual((arguments[0], arguments[-1]), (-1, 1))

    def test_points_near_odd_and_even_multiples_of_half_pi_are_series_apart(self):
        # Joined, a curve through them would zigzag between two costs.
        run = lab("sweep", "fsin", "--filter", "/x(1.571|3.142|4.712|6.283)$", "--repeat", "1", "--quiet",
                  "--json", "-")
        self.assertEqual((run.returncode, run.stderr), (0, b""))
        series = {b["name"].rpartition("/")[2]: b["series"] for b in json.loads(run.stdout)["benchmarks"]}
        self.assertEqual(series, {"x1.571": "near k*pi/2, k odd", "x4.712": "near k*pi/2, k odd",
                                  "x3.142": "near k*pi/2, k even", "x6.283": "near k*pi/2, k even"})

    def test_an_argument_beyond_a_double(self):
        name = "sweep/fadd/pc64/x3.645e-4951"
        run = lab("sweep", "denormal", "--filter", name, "--repeat", "1", "--quiet", "--json", "-")
        self.assertEqual((run.returncode, run.stderr), (0, b""))
        point, = json.loads(run.stdout)["benchmarks"]
        self.assertEqual((point["name"], point["series"], point["argument"], point["argument_log2"],
                          point["argument_hex"]), (name, "fadd", None, -16445, "00000000000000000001"))


class LatencyTable(unittest.TestCase):
    def test_columns_hold_under_the_longest_name(self):
        """The longest name this processor lists beside a short one: every
        figure ends where its heading's word ends."""
        listed = lab("latency", "--list").stdout.decode().split()
        longest = max((name.split("/", 1)[1] for name in listed), key=len)
        run = lab("latency", "--quiet", "--repeat", "1", "--filter",
                  "^(%s|fabs/pc64/normal)$" % re.escape(longest))
        self.assertEqual(run.returncode, 0, run.stderr)
        lines = run.stdout.decode().splitlines()
        heading = next(line for line in lines if line.startswith("instruction/pc/operand"))
        ends = [match.end() for match in re.finditer(r"\S+", heading)][1:]
        self.assertEqual(heading.index("latency"), max(len(longest), 28) + 4, lines)
        found = 0
        for row in lines:
            name = row.split()[0] if row.strip() else ""
            if name not in (longest, "fabs/pc64/normal"):
                continue
            found += 1
            # A figure and its mark (" ", or "*" unsettled), or "-" for none.
            figures = re.finditer(r"\d+\.\d\d[ *]|-(?= |$)", row[len(name):])
            self.assertEqual([len(name) + match.end() for match in figures], ends, lines)
        self.assertEqual(found, 2, lines)


class Verify(unittest.TestCase):
    GROUPS = ["arithmetic", "precision-scope", "transcendental", "range", "integer-and-scale", "special",
              "transfer", "operand-forms", "compare", "control", "state", "exceptions", "unmasked",
              "operand-classes", "prepared", "kernels"]

    def test_this_x87_passes_and_the_json_holds_the_counts_printed(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "verify.json")
            result = lab("verify", "--quiet", "--json", path)
            self.assertEqual(result.returncode, 0, result.stdout.decode())
            with open(path) as stream:
                results = json.load(stream)
        table = result.stdout.decode()
        passed, failed, info = map(int, re.search(r"(?m)^summary: (\d+) pass, (\d+) fail, (\d+) info$",
                                                   table).groups())
        self.assertEqual(results["summary"], {"pass": passed, "fail": failed, "info": info})
        self.assertEqual(failed, 0)
        # Nothing failed, so nothing to explain: no deviation found.
        self.assertEqual(results["deviations"], [])
        self.assertNotIn("explained:", table)
        checks = results["checks"]
        self.assertEqual(len(checks), passed + failed + info)
        self.assertEqual(sorted({c["group"] for c in checks}), sorted(self.GROUPS))
        for group in self.GROUPS:
            count = sum(1 for c in checks if c["group"] == group and c["status"] == "pass")
            self.assertRegex(table, r"(?m)^%s +%d +0 " % (re.escape(group), count))
        kernels = [c for c in checks if c["group"] == "kernels"]
        self.assertEqual([c["name"] for c in kernels], [name[len("cells/"):] for name in CELLS])
        for check in checks:
            self.assertRegex(check["control_word"], r"^[0-9a-f]{4}$")
            self.assertIn(check["status"], ("pass", "fail", "info"))
            # A memory operand in its own width: m80, m64, m32, m16.
            for operand in check["operands"]:
                self.assertRegex(operand, r"^([0-9a-f]{20}|[0-9a-f]{16}|[0-9a-f]{8}|[0-9a-f]{4})$")
        # 0.1 in a register: sign and exponent first.
        self.assertIn("3ffbcccccccccccccccd", {c["expected"].get("st0") for c in checks}
                      | {o for c in checks for o in c["operands"]})
        for key in ("x87lab_version", "build", "cpu_text"):
            self.assertIn(key, results["context"])
        check_machine(self, results["context"])

    def test_groups_chosen(self):
        result = lab("verify", "--quiet", "--group", "range", "--group", "special")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(re.findall(r"(?m)^([a-z-]+) +\d+ +\d+ +\d+", result.stdout.decode()), ["range", "special"])
        # One case: its group's row alone.
        result = lab("verify", "--quiet", "--filter", "special/1 / 0 = inf, ZE")
        self.assertEqual(re.findall(r"(?m)^([a-z-]+) +\d+ +\d+ +\d+", result.stdout.decode()), ["special"])
        result = lab("verify", "--quiet", "--skip", "kernels", "--skip", "transcendental", "--json", "-")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(sorted({c["group"] for c in json.loads(result.stdout)["checks"]}),
                         sorted(set(self.GROUPS) - {"kernels", "transcendental"}))

    def test_csv_has_a_line_per_check(self):
        result = lab("verify", "--quiet", "--group", "range", "--json", "-")
        self.assertEqual(result.returncode, 0)
        checks = json.loads(result.stdout)["checks"]
        result = lab("verify", "--quiet", "--group", "range", "--csv", "-")
        self.assertEqual(result.returncode, 0)
        lines = result.stdout.decode().splitlines()
        self.assertEqual(lines, ["group,name,status"] + ['range,"%s",%s' % (c["name"], c["status"]) for c in checks])


class LatencyOnRequest(unittest.TestCase):
    def test_fewer_streams_only_when_named(self):
        """FADD and FMUL on six and seven accumulators: listed, throughput
        alone, where the filter names their kind; never by the instruction's
        name, a match-all expression or in the default table."""
        asked = lab("latency", "--list", "--filter", "streams")
        want = ["throughput/%s/pc%d/streams%d" % (instruction, pc, count) for instruction in ("fadd", "fmul")
                for pc in (24, 53, 64) for count in (6, 7)]
        self.assertEqual((asked.returncode, sorted(asked.stdout.decode().split())), (0, sorted(want)))
        for args in ([], ["--filter", "fadd"], ["--filter", "."]):
            listed = lab("latency", "--list", *args)
            self.assertEqual(listed.returncode, 0, args)
            self.assertIn(b"throughput/fadd/pc64/normal", listed.stdout, args)
            self.assertNotIn(b"streams", listed.stdout, args)


if __name__ == "__main__":
    COMMAND = [os.path.abspath(sys.argv.pop(1))]
    if len(sys.argv) > 1:
        COMMAND.insert(0, sys.argv.pop(1))
        WINDOWS = COMMAND[-1].endswith(".exe")
    unittest.main(verbosity=2)
