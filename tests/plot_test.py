#!/usr/bin/python3
"""x87lab-plot drawn from recorded results with matplotlib's Agg backend:
each kind of chart as PNG and SVG, every item of the result in it, and a
clear error for input that is not an x87lab result.

Arguments: the chart tool, then the folder of recorded results.
"""

import json
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

TOOL = None
FIXTURES = None


def plot(*args):
    return subprocess.run([sys.executable, TOOL] + list(args), stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)


def iteration_names(path, prefix):
    with open(path) as stream:
        results = json.load(stream)
    return {b["run_name"] for b in results["benchmarks"]
            if b["run_type"] == "iteration" and b["run_name"].startswith(prefix)}


def png_size(path):
    """Width and height from a PNG whose signature and chunk checksums hold."""
    with open(path, "rb") as stream:
        data = stream.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG signature"
    offset, kinds, size = 8, [], None
    while offset < len(data):
        length, kind = struct.unpack(">I4s", data[offset:offset + 8])
        body = data[offset + 8:offset + 8 + length]
        (crc,) = struct.unpack(">I", data[offset + 8 + length:offset + 12 + length])
        assert zlib.crc32(kind + body) == crc, "bad checksum in %r" % kind
        if kind == b"IHDR":
            size = struct.unpack(">II", body[:8])
        kinds.append(kind)
        offset += 12 + length
    assert kinds[0] == b"IHDR" and kinds[-1] == b"IEND" and b"IDAT" in kinds, kinds
    return size


def svg_items(path):
    """The titles' text and the ids of the drawn items."""
    with open(path) as stream:
        svg = stream.read()
    assert svg.lstrip().startswith("<?xml") and "<svg" in svg and svg.rstrip().endswith("</svg>")
    texts = " ".join(re.findall(r"<text[^>]*>([^<]*)</text>", svg))
    ids = set(re.findall(r'<g id="([^"]*/[^"]*)"', svg))
    return texts, ids


class Charts(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.cells = os.path.join(FIXTURES, "cells.json")
        self.latency = os.path.join(FIXTURES, "latency.json")
        self.emulated = os.path.join(FIXTURES, "cells-qemu.json")

    def tearDown(self):
        self.folder.cleanup()

    def out(self, name):
        return os.path.join(self.folder.name, name)

    def draw(self, arguments, output, items):
        result = plot(*(arguments + ["--output", output]))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode(), "x87lab-plot: wrote %s (%d items)\n" % (output, items))
        self.assertEqual(result.stderr, b"")

    def test_each_kind_as_png_and_svg_with_its_title_and_items(self):
        cells = iteration_names(self.cells, "cells/")
        latency = iteration_names(self.latency, "latency/")
        shared = cells & iteration_names(self.emulated, "cells/")
        self.assertEqual(len(cells), 27)
        cases = [
            (["cells", self.cells], "x87lab cells: median, minimum to maximum", cells),
            (["latency", self.latency], "x87lab latency: core cycles", latency),
            (["compare", self.cells, self.emulated], "x87lab comparison: 27 items against cells.json",
             {"1:" + name for name in shared}),
        ]
        for arguments, title, items in cases:
            with self.subTest(kind=arguments[0]):
                png = self.out(arguments[0] + ".png")
                self.draw(arguments, png, len(items))
                width, height = png_size(png)
                self.assertGreater(width, 300)
                self.assertGreater(height, 200)

                svg = self.out(arguments[0] + ".svg")
                self.draw(arguments + ["--svg"], svg, len(items))
                texts, ids = svg_items(svg)
                self.assertIn(title, texts)
                self.assertEqual(ids, items)

    def test_the_default_output_lies_beside_the_first_result(self):
        source = self.out("result.json")
        with open(self.cells) as stream, open(source, "w") as copy:
            copy.write(stream.read())
        result = plot("cells", source)
        self.assertEqual(result.returncode, 0, result.stderr)
        png_size(self.out("x87lab-cells.png"))

    def test_input_that_is_not_a_result_is_an_error_with_exit_1(self):
        verify = {"context": {"x87lab_version": "0.2.0"}, "checks": [], "summary": {}}
        broken_entry = {"context": {"x87lab_version": "0.2.0"},
                        "benchmarks": [{"run_name": "cells/row1/single", "run_type": "iteration"}]}
        broken_name = {"context": {"x87lab_version": "0.2.0"},
                       "benchmarks": [{"run_name": "latency/fadd", "run_type": "iteration", "cycles": 3.0}]}
        cases = [
            ("empty", b"", "cells", "cannot be read as JSON"),
            ("text", b"row1 7.39\n", "cells", "cannot be read as JSON"),
            ("list", b"[1, 2]", "cells", "is not an x87lab"),
            ("google", json.dumps({"context": {}, "benchmarks": []}).encode(), "cells", "is not an x87lab"),
            ("verify", json.dumps(verify).encode(), "cells", "is not an x87lab"),
            ("entry", json.dumps(broken_entry).encode(), "cells", "without a name or a number of cycles"),
            ("name", json.dumps(broken_name).encode(), "latency", "is not a latency name"),
        ]
        for label, content, kind, message in cases:
            with self.subTest(label):
                path = self.out(label + ".json")
                with open(path, "wb") as stream:
                    stream.write(content)
                output = self.out(label + ".png")
                result = plot(kind, path, "--output", output)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(message, result.stderr.decode())
                self.assertTrue(result.stderr.startswith(b"x87lab-plot: "), result.stderr)
                self.assertNotIn(b"Traceback", result.stderr)
                self.assertFalse(os.path.exists(output))
        # Results of the wrong kind for the chart.
        for arguments, message in [(["latency", self.cells], "no latency figures"),
                                   (["cells", self.latency], "no cells"),
                                   (["compare", self.cells, self.latency], "share no item"),
                                   (["cells", self.out("missing.json")], "missing.json")]:
            with self.subTest(arguments=arguments):
                result = plot(*(arguments + ["--output", self.out("wrong.png")]))
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(message, result.stderr.decode())
                self.assertFalse(os.path.exists(self.out("wrong.png")))

    def test_usage_errors_exit_2(self):
        for arguments in [[], ["pie", self.cells], ["compare", self.cells], ["cells", self.cells, self.cells]]:
            with self.subTest(arguments=arguments):
                self.assertEqual(plot(*arguments).returncode, 2)


if __name__ == "__main__":
    TOOL, FIXTURES = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1])
