#!/usr/bin/python3
"""check_reports_test.py OUTLINE_EXTRUDE_CHECK SOURCE_DIR

Runs outline-extrude-check on every fixture tests/data/check_*.csv and every sample
table, once in compiler form and once with --json, and checks that each JSON line
parses with exactly the documented keys and values, and that both forms carry the
same findings, summary and exit status. Then a table of hostile bytes gives valid JSON,
and a full or closed standard output gives status 2 and one line on standard error; a
table that cannot be checked has an object of its own, with its error.
"""
import json
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TableKeys = {"schema", "table", "counts", "outlines", "findings"}
ErrorKeys = {"schema", "table", "error"}
CountKeys = {"rows", "outlines", "capped_completely", "triangles", "warnings", "notes"}
OutlineKeys = {"first_line", "last_line", "corners", "orientation", "caps"}
FindingKeys = {"line", "column", "severity", "code", "message"}
Orientations = {"clockwise", "counter-clockwise", "degenerate", "too-few-corners"}
CapStates = {"complete", "incomplete", "none", "folded"}
FindingLine = re.compile(r"^(?P<table>.*?):(?P<line>\d+)(:(?P<column>\d+))?: "
                         r"(?P<severity>warning|note): (?P<message>.*) \[(?P<code>[a-z-]+)\]$")
SummaryLine = re.compile(r"^(?P<table>.*): (?P<rows>\d+) rows?, (?P<outlines>\d+) outlines?, "
                         r"(?P<capped>\d+) capped completely, (?P<warnings>\d+) warnings?$")


def check(*arguments):
    return subprocess.run([Program, *map(str, arguments)], capture_output=True)


class CheckReportsTest(unittest.TestCase):
    def assert_valid_json_report(self, report):
        self.assertEqual(set(report), TableKeys)
        self.assertEqual(report["schema"], 1)
        self.assertEqual(set(report["counts"]), CountKeys)
        for count in report["counts"].values():
            self.assertIsInstance(count, int)
        self.assertEqual(report["counts"]["outlines"], len(report["outlines"]))
        for outline in report["outlines"]:
            self.assertEqual(set(outline), OutlineKeys)
            self.assertIn(outline["orientation"], Orientations)
            self.assertIn(outline["caps"], CapStates)
            self.assertLessEqual(outline["first_line"], outline["last_line"])
        lines = [finding["line"] for finding in report["findings"]]
        self.assertEqual(lines, sorted(lines))
        for finding in report["findings"]:
            self.assertEqual(set(finding), FindingKeys)
            self.assertIn(finding["severity"], {"warning", "note"})

    def test_both_forms_agree_on_every_table(self):
        tables = sorted((Source / "tests" / "data").glob("check_*.csv"))
        tables += sorted((Source / "examples").glob("*.csv"))
        self.assertGreater(len(tables), 10)
        for table in tables:
            with self.subTest(table=table.name):
                text = check(table)
                data = check("--json", table)
                self.assertEqual(text.returncode, data.returncode)
                self.assertIn(text.returncode, (0, 1))
                out = data.stdout.decode().splitlines()
                self.assertEqual(len(out), 1)
                report = json.loads(out[0])
                self.assert_valid_json_report(report)
                self.assertEqual(report["table"], str(table))

                *findings, summary = text.stdout.decode().splitlines()
                parsed = [FindingLine.match(line) for line in findings]
                self.assertTrue(all(parsed), findings)
                self.assertEqual(
                    [(int(m["line"]), int(m["column"] or 0), m["severity"], m["code"],
                      m["message"]) for m in parsed],
                    [(f["line"], f["column"], f["severity"], f["code"], f["message"])
                     for f in report["findings"]])
                totals = SummaryLine.match(summary)
                self.assertTrue(totals, summary)
                counts = report["counts"]
                self.assertEqual(int(totals["rows"]), counts["rows"])
                self.assertEqual(int(totals["capped"]), counts["capped_completely"])
                self.assertEqual(int(totals["warnings"]), counts["warnings"])
                self.assertEqual(counts["notes"], len(report["findings"]) - counts["warnings"])
                self.assertEqual(int(totals["outlines"]), len(report["outlines"]))
                self.assertEqual(int(totals["capped"]),
                                 sum(o["caps"] == "complete" for o in report["outlines"]))
                warnings = sum(f["severity"] == "warning" for f in report["findings"])
                self.assertEqual(int(totals["warnings"]), warnings)
                self.assertEqual(text.returncode, 1 if warnings else 0)

    def test_hostile_bytes_give_valid_json(self):
        with tempfile.TemporaryDirectory() as folder:
            table = Path(folder) / "h\u00f6st\x01ile.csv"
            table.write_bytes(b"x,y,z\n0,0,0\n0,\xff\xfe\x00\x1b[31m,0\n\xc3\xa9,1,1\n"
                              b"1,1,0,5,1,999\n1,\"0\",0\n" + b"7" * 100000 + b",x\n")
            data = check("--json", table)
            self.assertEqual(data.returncode, 1)
            report = json.loads(data.stdout.decode("utf-8"))
            self.assert_valid_json_report(report)
            self.assertEqual(report["table"], str(table))
            self.assertLess(len(data.stdout), 4000)  # lines are quoted in short pieces
            text = check(table).stdout
            self.assertEqual(len(text.splitlines()), len(report["findings"]) + 1)

    def test_unopenable_table_gives_two_and_one_message(self):
        result = check("--json", "missing.csv", "notes.txt")
        self.assertEqual(result.returncode, 2)
        reports = [json.loads(line) for line in result.stdout.decode().splitlines()]
        self.assertEqual([set(report) for report in reports], [ErrorKeys, ErrorKeys])
        self.assertEqual([report["table"] for report in reports], ["missing.csv", "notes.txt"])
        self.assertEqual(result.stderr.decode().splitlines(), [
            "outline-extrude-check: missing.csv: cannot be opened (missing, unreadable, a directory, a device, a named pipe or a socket)",
            "outline-extrude-check: notes.txt: not a table: the name does not end in .csv"])

    def test_lost_standard_output_gives_two_and_one_message(self):
        table = Source / "tests" / "data" / "check_clean_square.csv"
        outputs = {"full": ("> /dev/full", "No space left on device"),
                   "closed": (">&-", "Bad file descriptor")}
        for output, (redirection, reason) in outputs.items():
            for arguments in ([table], ["--json", table], ["--help"], ["--version"]):
                with self.subTest(output=output, arguments=arguments[0]):
                    result = subprocess.run(
                        ["sh", "-c", f'"$0" "$@" {redirection}', Program, *map(str, arguments)],
                        capture_output=True)
                    self.assertEqual(result.returncode, 2)
                    self.assertEqual(result.stderr.decode(),
                                     f"outline-extrude-check: standard output: {reason}\n")


if __name__ == "__main__":
    Program, Source = sys.argv[1], Path(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
