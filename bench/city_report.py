#!/usr/bin/env python3
"""Prints the table of scripts/bench-city: seconds of wall time per stage of a whole run
and the peak memory, for each generated city table.

Usage: city_report.py WORK VIEWS SIZE...

WORK holds, for one.csv (a one-triangle table) and every cityN.csv, the strace log
NAME.trace (execve, openat and rename with -ttt) and NAME.time (/usr/bin/time -v).
A stage ends when its file is renamed into place; reading and building end when the
first output is opened. The one-triangle run gives the start-up (libraries, display),
which is taken out of reading and building. A run that rendered fewer than the 54
pictures (VIEWS views) has its picture figure scaled to 54 and marked "~".
phases-SIZE.txt holds the triangles and the mean milliseconds of each phase of a picture
(render_floor --phases), when there.
"""
import re, sys

work, views, sizes = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
EVENT = re.compile(r'^\d+\s+([\d.]+)\s+(execve|openat|rename)\((.*)\)\s+=\s+(-?\d+)')


def stages(name):
    start = opened = last = None
    renamed = []
    for line in open(f"{work}/{name}.trace"):
        stamp = re.match(r"^\d+\s+([\d.]+)", line)
        if stamp:
            last = float(stamp.group(1))
        event = EVENT.match(line)
        if not event or int(event.group(4)) < 0:
            continue
        time, call, arguments = float(event.group(1)), event.group(2), event.group(3)
        if call == "execve" and start is None:
            start = time
        elif call == "openat" and "O_CREAT" in arguments and opened is None:
            opened = time
        elif call == "rename":
            renamed.append((time, arguments.rsplit('"', 2)[-2]))
    return start, opened, renamed, last


def peak_mb(name):
    text = open(f"{work}/{name}.time").read()
    return int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", text).group(1)) * 1024 / 1e6


def rows_of(name):
    return sum(1 for line in open(f"{work}/{name}.csv") if line.strip()) - 1


one_start, one_opened, _, _ = stages("one")
startup = one_opened - one_start
print(f"load at start: {open(f'{work}/load-start.txt').read().strip()}")
print(f"load at end:   {open(f'{work}/load-end.txt').read().strip()}")
print(f"start-up (one-triangle table, up to its first output): {startup:.2f} s")
header = ("footprints", "rows", "read+build s", ".stl s", ".ply s", ".vtk s", ".vtp s",
          "54 pictures s", "whole run s", "peak MB")
print(" | ".join(header))
for size in sizes:
    name = f"city{size}"
    start, opened, renamed, last = stages(name)
    ends = {}
    for time, path in renamed:
        ends.setdefault(path.rsplit(".", 1)[-1], []).append(time)
    previous = opened
    cells = [size, rows_of(name), f"{opened - start - startup:.2f}"]
    for extension in ("stl", "ply", "vtk", "vtp"):
        end = ends[extension][0]
        cells.append(f"{end - previous:.2f}")
        previous = end
    pictures = len(ends.get("jpg", [])) + len(ends.get("png", []))
    picture_seconds = (max(ends["png"]) if pictures else previous) - previous
    if pictures < 54:
        scaled = picture_seconds * 54 / max(pictures, 1)
        cells.append(f"~{scaled:.0f} (from {pictures})")
        whole = previous - start + scaled
        cells.append(f"~{whole:.0f}")
    else:
        cells.append(f"{picture_seconds:.1f}")
        cells.append(f"{last - start:.1f}")
    cells.append(f"{peak_mb(name):.0f}")
    print(" | ".join(str(c) for c in cells))

print()
print("per picture, ms (one display connection a run, as the program):")
print(" | ".join(("footprints", "triangles", "window", "render", "capture", "encode",
                  "teardown", "picture")))
for size in sizes:
    try:
        words = open(f"{work}/phases-{size}.txt").read().split()
    except FileNotFoundError:
        continue
    figures = dict(zip(words[::2], words[1::2]))
    phases = [figures[name] for name in ("window", "render", "capture", "encode", "teardown")]
    total = sum(float(value) for value in phases)
    print(" | ".join([size, figures["triangles"], *phases, f"{total:.0f}"]))
