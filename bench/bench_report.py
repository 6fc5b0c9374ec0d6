#!/usr/bin/env python3
"""Prints the table of scripts/bench: every figure as median [range] beside its goal.

Usage: bench_report.py WORK REFERENCE_STATUS

WORK is the folder scripts/bench filled: bench.json (Google Benchmark), earcut.txt,
read-bytes.txt and read-cpu.txt (CPU seconds of a whole run reading the two-row table
and of a one-triangle table's run, one pair a line),
reference.txt, memory-N.txt and memory-time-N.txt, pairs.txt (whole run, fresh- and
shared-connection floor, one round a line), phases-fresh.txt and phases-shared.txt,
floor-no-shader-cache.txt, homeless-pairs.txt and homeless-no-cache.txt when measured,
load-start.txt and load-end.txt. REFERENCE_STATUS is the
exit status of cap_reference_check (not 0: the triangle lists differ).
"""
import json, os, re, statistics, sys
work, reference_status = sys.argv[1], int(sys.argv[2])

def spread(values):
    return statistics.median(values), min(values), max(values)

def figure(values, fmt):
    median, low, high = spread(values)
    return f"{fmt.format(median)} [{fmt.format(low)}-{fmt.format(high)}]"

rows = []
def row(name, value, goal, verdict):
    rows.append((name, value, goal, verdict))

def check(ok):
    return "met" if ok else "MISSED"

runs = {}
for b in json.load(open(f"{work}/bench.json"))["benchmarks"]:
    if b.get("run_type") != "iteration" or "error_occurred" in b:
        continue
    # Per-benchmark settings ride in the name ("/min_time:0.200", "/real_time"): drop them.
    name = "/".join(part for part in b["run_name"].split("/")
                    if not re.match(r"(min_time|real_time|iterations)", part))
    runs.setdefault(name, []).append(b)
unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
seconds = {name: [r["real_time"] * unit[r["time_unit"]] for r in rs] for name, rs in runs.items()}

reading = [r["bytes_per_second"] / 1e6 for r in runs.get("ReadOutlineTable/rows:1000000", [])]
if reading:
    row("read 1,000,000 rows (MB/s)", figure(reading, "{:.0f}"), ">= 150",
        check(statistics.median(reading) >= 150))

# CPU seconds of a whole run that reads 1,000,002 rows and stops, minus a one-triangle run.
table_bytes = int(open(f"{work}/read-bytes.txt").read())
read_pairs = [tuple(map(float, line.split())) for line in open(f"{work}/read-cpu.txt")]
whole_reading = [table_bytes / (table - one) / 1e6 for table, one in read_pairs]
row("read 1,000,002 rows, whole process, CPU (MB/s)", figure(whole_reading, "{:.0f}"), ">= 250",
    check(statistics.median(whole_reading) >= 250))

memory = []
for run in (1, 2, 3):
    values = dict(line.split() for line in open(f"{work}/memory-{run}.txt"))
    text = open(f"{work}/memory-time-{run}.txt").read()
    maximum = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", text).group(1))
    memory.append({k: float(v) for k, v in values.items()} | {"process_peak_mb": maximum * 1024 / 1e6})
arrays = statistics.median(m["point_arrays_mb"] for m in memory)
read_growth = [m["read_peak_mb"] - m["rss_before_mb"] for m in memory]
row("peak memory while reading, above start (MB)", figure(read_growth, "{:.0f}"),
    f"<= {2 * arrays:.0f} (2 x {arrays:.0f} MB arrays)", check(statistics.median(read_growth) <= 2 * arrays))
row("  resident at start of reading (MB)", figure([m["rss_before_mb"] for m in memory], "{:.0f}"), "", "")
row("  peak while reading, whole process (MB)", figure([m["read_peak_mb"] for m in memory], "{:.0f}"), "", "")
row("  peak while building, whole process (MB)", figure([m["build_peak_mb"] for m in memory], "{:.0f}"),
    f"(cells {statistics.median(m['cell_arrays_mb'] for m in memory):.0f} MB)", "")
row("  peak of the process, time -v (MB)", figure([m["process_peak_mb"] for m in memory], "{:.0f}"), "", "")

earcut = {}
for line in open(f"{work}/earcut.txt"):
    fields = line.split()
    earcut[fields[0]] = [float(v) for v in fields[2:]]
for name in sorted(n for n in seconds if n.startswith("TriangulateCaps/ring:")):
    ring = name.split(":", 1)[1]
    ours = seconds[name]
    corners = int(runs[name][0]["corners"])
    if ring in earcut:
        ratio = statistics.median(ours) / statistics.median(earcut[ring])
        row(f"ring {ring} ({corners}) us, earcut us, ratio",
            f"{figure([t * 1e6 for t in ours], '{:.1f}')}  {statistics.median(earcut[ring]) * 1e6:.1f}  {ratio:.2f}x",
            "<= 4x earcut", check(ratio <= 4))
    else:
        row(f"ring {ring} ({corners}) us", figure([t * 1e6 for t in ours], "{:.1f}"), "(no earcut)", "")

for shape in ("comb", "zigzag", "spiral"):
    for size, goal in ((1000, None), (10000, 0.2), (100000, 10.0)):
        name = f"TriangulateCaps/{shape}:{size}"
        if name not in seconds:
            continue
        value = figure(seconds[name], "{:.4f}")
        if goal is None:
            row(f"{shape} {size} corners (s)", value, "", "")
        else:
            row(f"{shape} {size} corners (s)", value, f"< {goal}", check(statistics.median(seconds[name]) < goal))

if "BuildPrismMesh/outlines:10000" in seconds:
    build = runs["BuildPrismMesh/outlines:10000"][0]
    row(f"BuildPrismMesh 10,000 outlines, {int(build['triangles'])} triangles (ms)",
        figure([t * 1e3 for t in seconds["BuildPrismMesh/outlines:10000"]], "{:.1f}"), "", "")

if "CheckTable/rows:1000000" in seconds and "ReadAndBuild/rows:1000000" in seconds:
    checking = seconds["CheckTable/rows:1000000"]
    converting = seconds["ReadAndBuild/rows:1000000"]
    row("read and build 1,000,000 rows (s)", figure(converting, "{:.2f}"), "", "")
    row("check 1,000,000 rows (s)", figure(checking, "{:.2f}"), "", "")
    ratio = statistics.median(checking) / statistics.median(converting)
    row("  check / (read and build), medians", f"{ratio:.2f}x", "<= 2x", check(ratio <= 2))

rounds = [tuple(map(float, line.split())) for line in open(f"{work}/pairs.txt")]
whole = [w for w, _, _ in rounds]
fresh = [f for _, f, _ in rounds]
shared = [s for _, _, s in rounds]
row("whole run of site.csv (s)", figure(whole, "{:.2f}"), "", "")
row("floor, fresh connection a picture (s)", figure(fresh, "{:.2f}"), "", "")
row("floor, one connection a run (s)", figure(shared, "{:.2f}"), "", "")
fresh_ratios = [w / f for w, f, _ in rounds]
shared_ratios = [w / s for w, _, s in rounds]
row("whole run / fresh-connection floor", figure(fresh_ratios, "{:.3f}"), "<= 0.85",
    check(statistics.median(fresh_ratios) <= 0.85))
row("whole run / shared-connection floor", figure(shared_ratios, "{:.3f}"), "<= 1.05",
    check(statistics.median(shared_ratios) <= 1.05))
row("our side per picture (ms)", figure([(w - s) / 54 * 1e3 for w, _, s in rounds], "{:.1f}"), "a few ms", "")
for name in ("fresh", "shared"):
    words = open(f"{work}/phases-{name}.txt").read().split()[2:]  # after the triangles
    phases = ", ".join(f"{words[i]} {words[i + 1]}" for i in range(0, len(words), 2))
    row(f"  per picture, {name} (ms), one run", phases, "", "")
no_cache = float(open(f"{work}/floor-no-shader-cache.txt").read())
row("floor without Mesa shader cache (s), one run",
    f"{no_cache:.2f} ({no_cache / statistics.median(fresh):.2f}x)", "", "")
if os.path.exists(f"{work}/homeless-pairs.txt"):
    homeless = [tuple(map(float, line.split())) for line in open(f"{work}/homeless-pairs.txt")]
    homeless_ratios = [h / w for w, h in homeless]
    row("run without a writable home (s)", figure([h for _, h in homeless], "{:.2f}"), "", "")
    row("  / normal run, per pair", figure(homeless_ratios, "{:.3f}"), "<= 1.1",
        check(statistics.median(homeless_ratios) <= 1.1))
    unhelped = float(open(f"{work}/homeless-no-cache.txt").read())
    row("  converter alone, no cache (s), one run",
        f"{unhelped:.2f} ({unhelped / statistics.median([w for w, _ in homeless]):.2f}x)", "", "")
else:
    row("run without a writable home", "not measured (needs root)", "<= 1.1", "")

width = max(len(r[0]) for r in rows)
value_width = max(len(r[1]) for r in rows)
print(f"{'figure':<{width}}  {'median [range]':<{value_width}}  goal")
for name, value, goal, verdict in rows:
    print(f"{name:<{width}}  {value:<{value_width}}  {goal}  {verdict}".rstrip())
print()
print("TriangulateCaps against the plain reference clipper:")
print(open(f"{work}/reference.txt").read().rstrip())
if reference_status:
    print("DIFFERENCES FOUND")
print()
if os.path.exists(f"{work}/earcut-version.txt"):
    print("beside:", open(f"{work}/earcut-version.txt").read().strip())
print("load at start:", open(f"{work}/load-start.txt").read().strip())
print("load at end:  ", open(f"{work}/load-end.txt").read().strip())
