#!/usr/bin/env python3
"""Writes a city-sized outline table: FOOTPRINTS building footprints on a grid, each
an outline of its own (separated by empty lines), running clockwise seen from +Z.
Half are rectangles, three in ten L-shapes and two in ten many-sided footprints
(16 to 64 corners around a centre), all with random sizes, heights and colours, so
that 10,000 footprints make about 117,000 rows.

Usage: city_table.py FOOTPRINTS OUT.csv [SEED]
"""
import math, random, sys

CELL = 60.0  # metres between the centres of neighbouring lots


def rectangle(g, x, y):
    w, h = g.uniform(8, 40), g.uniform(8, 40)
    return [(x, y), (x, y + h), (x + w, y + h), (x + w, y)]


def l_shape(g, x, y):
    w, h = g.uniform(15, 45), g.uniform(15, 45)
    a, b = g.uniform(0.3, 0.7) * w, g.uniform(0.3, 0.7) * h
    return [(x, y), (x, y + h), (x + a, y + h), (x + a, y + b), (x + w, y + b), (x + w, y)]


def many_sided(g, x, y):
    corners = g.randint(16, 64)
    radius = g.uniform(8, 25)
    cx, cy = x + 28, y + 28
    points = []
    for k in range(corners):
        angle = -2 * math.pi * k / corners  # decreasing angle: clockwise
        r = radius * g.uniform(0.75, 1.0)
        points.append((cx + r * math.cos(angle), cy + r * math.sin(angle)))
    return points


def footprint(g):
    pick = g.random()
    return rectangle if pick < 0.5 else l_shape if pick < 0.8 else many_sided


def main():
    count, out = int(sys.argv[1]), sys.argv[2]
    g = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 20261215)
    side = max(1, math.ceil(math.sqrt(count)))
    with open(out, "w") as table:
        table.write("x,y,z,z2,group,r1,g1,b1,r2,g2,b2\n")
        for index in range(count):
            x, y = (index % side) * CELL, (index // side) * CELL
            shape = footprint(g)(g, x, y)
            base, height = g.uniform(0, 3), g.uniform(4, 120)
            bottom = [g.randrange(256) for _ in range(3)]
            top = [g.randrange(256) for _ in range(3)]
            colours = ",".join(str(c) for c in bottom + top)
            if index > 0:
                table.write("\n")
            table.writelines(f"{px:.2f},{py:.2f},{base:.2f},{base + height:.2f},{index % 100},{colours}\n"
                             for px, py in shape)


if __name__ == "__main__":
    main()
