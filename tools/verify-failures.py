#!/usr/bin/env python3
"""What an x87 fails of x87lab verify, by instruction and finding: the
result's bits (or its distance in ulps), each status-word bit that differs
(missing: expected set, found clear; extra: the other way), TOP, the tag
word, a store's bytes, EFLAGS (FCOMI and kin), an instruction refused. Reads the file `x87lab
verify --json` wrote; with --before, only the failures that the earlier
file did not have.

Usage: tools/verify-failures.py RESULTS.json [--before EARLIER.json]
"""

import argparse
import json
import os
import sys
from collections import OrderedDict

STATUS_BITS = [(0x0001, "IE"), (0x0002, "DE"), (0x0004, "ZE"), (0x0008, "OE"), (0x0010, "UE"),
               (0x0020, "PE"), (0x0040, "SF"), (0x0080, "ES"), (0x0100, "C0"), (0x0200, "C1"),
               (0x0400, "C2"), (0x3800, "TOP"), (0x4000, "C3"), (0x8000, "B")]
EFLAGS_BITS = [(0x0001, "CF"), (0x0004, "PF"), (0x0010, "AF"), (0x0040, "ZF"), (0x0080, "SF"), (0x0800, "OF")]


def parse(text):
    """(values, status, mask, tags, stored, eflags) of an expected or got
    object, or the text of results before format 3; mask is None for got;
    stored is None where the case stores nothing; eflags [value, mask]
    (got's mask its value)."""
    if isinstance(text, dict):
        flags = [text.get("eflags", "0"), text.get("eflags_mask", text.get("eflags", "0"))]
        mask = text.get("status_mask")
        return ([text[k] for k in ("st0", "st1") if k in text], int(text["status"], 16),
                None if mask is None else int(mask, 16), int(text["tags"], 16), text.get("stored"),
                [int(part, 16) for part in flags])
    words = text.split()
    at = words.index("status")
    values = words[:at]
    value, mask = (words[at + 1].split("/") + [None])[:2]
    tags = words[words.index("tags") + 1]
    stored = words[words.index("stored") + 1] if "stored" in words else None
    flags = words[words.index("eflags") + 1].split("/") if "eflags" in words else ["0", "0"]
    return (values, int(value, 16), None if mask is None else int(mask, 16), int(tags, 16), stored,
            [int(part, 16) for part in flags])


def findings(check):
    """What differs in one failed check, as short phrases."""
    if check["group"] == "kernels":
        return ["accumulator"]
    got = check["got"]
    if isinstance(got, dict) and (got.get("fault") or {}).get("exception") == "illegal instruction":
        return ["refused: illegal instruction"]
    if isinstance(got, str) and "status" not in got.split():
        return ["refused: " + got]
    values, status, mask, tags, stored, flags = parse(check["expected"])
    got_values, got_status, _, got_tags, got_stored, got_flags = parse(check["got"])
    found = []
    if "ulp_error" in check:
        error = check["ulp_error"]
        if error is None or error >= 1:
            found.append("result far" if error is None else "result >= 1 ulp")
    else:
        for place, (want, have) in enumerate(zip(values, got_values)):
            if want != have:
                found.append("result" if place == 0 else "second result")
    if isinstance(got, dict) and check["expected"].get("fault") != got.get("fault"):
        found.append("fault")
    if stored != got_stored:
        found.append("stored bytes")
    for bit, name in STATUS_BITS:
        if (status ^ got_status) & mask & bit:
            if name == "TOP":
                found.append("TOP %d not %d" % ((got_status & bit) >> 11, (status & bit) >> 11))
            else:
                found.append("%s %s" % (name, "missing" if status & bit else "extra"))
    if tags != got_tags:
        found.append("tag word")
    for bit, name in EFLAGS_BITS:
        if (flags[0] ^ got_flags[0]) & flags[-1] & bit:
            found.append("EFLAGS %s %s" % (name, "missing" if flags[0] & bit else "extra"))
    return found or ["?"]


def failures(path):
    with open(path) as source:
        results = json.load(source)
    return [c for c in results["checks"] if c["status"] == "fail"]


def key(check):
    return check["group"], check["name"]


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("results")
    parser.add_argument("--before")
    options = parser.parse_args(argv)
    failed = failures(options.results)
    if options.before:
        earlier = {key(c) for c in failures(options.before)}
        failed = [c for c in failed if key(c) not in earlier]
    table = OrderedDict()
    for check in failed:
        for finding in findings(check):
            table.setdefault((check["instruction"], finding), []).append(check)
    for (instruction, finding), checks in sorted(table.items(), key=lambda item: (item[0][0], -len(item[1]))):
        errors = [c["ulp_error"] for c in checks if c.get("ulp_error") is not None]
        largest = " (largest %.3g)" % max(errors) if finding == "result >= 1 ulp" else ""
        print("%-28s %-24s %6d   e.g. %s: %s%s" % (instruction, finding, len(checks), checks[0]["group"],
                                                   checks[0]["name"], largest))
    print("%d failed checks" % len(failed))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except BrokenPipeError:
        # The reader took what it wanted (| head): end quietly.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
