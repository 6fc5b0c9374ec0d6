#!/usr/bin/python3
"""make_rings.py [FOLDER]: writes the ring tables of this folder, the project's own
stand-ins for real-world outer rings, each one outline clockwise seen from +Z, one row a
corner "x,y,0,10,1,200,100,50,250,150,100" after the header. The cap clipper is held to
the plain reference clipper on them (tests/mesh/cap_triangulation_test.cpp):

  hilbert.csv    a Hilbert curve of order 5 closed below itself: 1026 corners, long
                 collinear runs and corridors one step wide
  footprint.csv  a building footprint of 15 corners at map coordinates (UTM-like
                 metres with centimetres), three of them inside a straight wall
  touching.csv   five squares in a diagonal chain, each touching the next at one
                 corner: the ring passes every touching point twice
  comb.csv       a bar with 60 teeth of varying length and width
"""
import sys
from pathlib import Path

Header = "x,y,z,z2,group,r1,g1,b1,r2,g2,b2\n"
Row = "{},{},0,10,1,200,100,50,250,150,100\n"


def hilbert_point(order, index):
    """The (x, y) of step `index` along the Hilbert curve of 2**order by 2**order cells."""
    x = y = 0
    step = 1
    while step < 2 ** order:
        right = 1 & (index // 2)
        up = 1 & (index ^ right)
        if up == 0:
            if right == 1:
                x, y = step - 1 - x, step - 1 - y
            x, y = y, x
        x += step * right
        y += step * up
        index //= 4
        step *= 2
    return x, y


def hilbert(order=5):
    """The curve, starting at (0, 0) and ending at (2**order - 1, 0), closed one step below."""
    side = 2 ** order
    corners = [hilbert_point(order, k) for k in range(side * side)]
    return corners + [(side - 1, -1), (0, -1)]


def footprint():
    """Hand-made: an L-shaped block with a bay, at UTM-like coordinates."""
    x0, y0 = 691204.37, 5335817.52
    plan = [(0, 0), (0, 8.4), (0, 16.85), (5.2, 16.85), (5.2, 19.1), (11.75, 19.1),
            (11.75, 16.85), (18.3, 16.85), (18.3, 9.6), (12.05, 9.6), (12.05, 4.8),
            (14.4, 4.8), (14.4, 0), (9.15, 0), (4.6, 0)]
    return [(round(x0 + dx, 2), round(y0 + dy, 2)) for dx, dy in plan]


def touching(squares=5, size=4):
    """Squares k * size apart on the diagonal: up the left sides, down the right sides."""
    up, down = [], []
    for k in range(squares):
        x = y = k * size
        up += [(x, y), (x, y + size)]
        down += [(x + size, y + size), (x + size, y)]
    ring = []
    for k in range(squares):
        ring += [up[2 * k], up[2 * k + 1]]
    ring.append((squares * size, squares * size))
    for k in reversed(range(squares)):
        ring += [(k * size + size, k * size)] + ([(k * size, k * size)] if k else [])
    return ring


def comb(teeth=60):
    """A bar along y = 0..10 with teeth upwards; widths and lengths vary with the tooth."""
    ring = [(0, 0), (0, 10)]
    x = 0
    for tooth in range(teeth):
        width = 2 + tooth % 3
        length = 10 + (tooth * 7) % 23
        ring += [(x, 10 + length), (x + width, 10 + length), (x + width, 10)]
        x += width + 1 + tooth % 2
        ring.append((x, 10))
    ring[-1] = (x, 10)
    return ring + [(x, 0)]


def twice_signed_area(ring):
    return sum(ax * by - bx * ay for (ax, ay), (bx, by) in zip(ring, ring[1:] + ring[:1]))


def clockwise(ring):
    return ring if twice_signed_area(ring) < 0 else ring[::-1]


def write(folder, name, ring):
    rows = "".join(Row.format(x, y) for x, y in clockwise(ring))
    (folder / name).write_text(Header + rows)


if __name__ == "__main__":
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parent)
    write(folder, "hilbert.csv", hilbert())
    write(folder, "footprint.csv", footprint())
    write(folder, "touching.csv", touching())
    write(folder, "comb.csv", comb())
