#!/usr/bin/env python3
"""Writes the whole-process reading table of scripts/bench: a header and ROWS data rows
in outlines of two rows (no triangle is built from them), separated by empty lines, with
random coordinates, heights and colours.

Usage: two_row_table.py ROWS OUT.csv
"""
import random, sys

rows, out = int(sys.argv[1]), sys.argv[2]
generator = random.Random(20261215)  # one fixed seed: every run reads the same table
with open(out, "w") as table:
    table.write("x,y,z,z2,group,r1,g1,b1,r2,g2,b2\n")
    lines = []
    for row in range(rows):
        if row > 0 and row % 2 == 0:
            lines.append("\n")
        r = generator.randrange
        lines.append(f"{generator.uniform(-400000, 400000):.3f},{generator.uniform(-400000, 400000):.3f},"
                     f"{r(0, 1000) / 10:.1f},{r(0, 1000) / 10:.1f},{r(0, 50)},"
                     f"{r(256)},{r(256)},{r(256)},{r(256)},{r(256)},{r(256)}\n")
        if len(lines) > 10000:
            table.writelines(lines)
            lines.clear()
    table.writelines(lines)
