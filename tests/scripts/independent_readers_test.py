#!/usr/bin/python3
"""independent_readers_test.py OUTLINE_EXTRUDE EXAMPLES_DIR

Converts sample tables without a display (the four mesh files are written, then the
first picture fails with status 147) and reads the mesh files back with software that
shares nothing with the program's writers: meshio for the STL and PLY, admesh for the
STL, and small readers of our own, on the Python standard library, for the legacy VTK
and the VTP files (meshio reads neither polydata format). Point counts, triangle
counts, positions, colours and the enclosed volume are checked against the table.
"""
import base64
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
import zlib
from pathlib import Path

import meshio
import numpy

NoDisplayStatus = 147  # -109: the first table's first .jpg picture
Tables = ("site.csv", "block.csv")


def read_table(path):
    """The table as a sample-table user reads it: one list of rows per outline, each row
    (x, y, z, z2, bottom colour, top colour). Any line without three numbers in front,
    and the header, ends an outline."""
    outlines, current = [], []
    for line in path.read_text().splitlines()[1:]:
        fields = line.split(",")
        try:
            x, y, z, z2 = (float(field) for field in fields[:4])
            colours = [int(field) for field in fields[5:11]]
        except ValueError:
            if current:
                outlines.append(current)
            current = []
            continue
        current.append((x, y, z, z2, tuple(colours[:3]), tuple(colours[3:])))
    if current:
        outlines.append(current)
    return outlines


def corners(outline):
    """The corners that make the prism: a last row repeating the first is dropped."""
    if len(outline) > 1 and outline[-1][:2] == outline[0][:2]:
        return outline[:-1]
    return outline


def expected_triangles(outlines):
    # Two wall triangles per edge, n - 2 triangles per cap.
    return sum(4 * len(corners(o)) - 4 for o in outlines if len(corners(o)) >= 3)


def expected_volume(outlines):
    """Plan area times the height over the centroid: exact for flat bottoms and plane
    roofs, which the sample tables have."""
    volume = 0.0
    for outline in map(corners, outlines):
        xy = numpy.array([(row[0], row[1]) for row in outline])
        heights = numpy.array([row[3] - row[2] for row in outline])
        x, y = xy[:, 0], xy[:, 1]
        cross = x * numpy.roll(y, -1) - numpy.roll(x, -1) * y
        area = cross.sum() / 2
        centroid = ((x + numpy.roll(x, -1)) * cross).sum() / (6 * area), \
                   ((y + numpy.roll(y, -1)) * cross).sum() / (6 * area)
        plane, *_ = numpy.linalg.lstsq(numpy.c_[xy, numpy.ones(len(xy))], heights, rcond=None)
        volume += abs(area) * (plane[0] * centroid[0] + plane[1] * centroid[1] + plane[2])
    return volume


def expected_points(outlines):
    """Two points per data row, bottom then top, in file order: position and colour."""
    points = []
    for outline in outlines:
        for x, y, z, z2, bottom, top in outline:
            points += [((x, y, z), bottom), ((x, y, z2), top)]
    return points


def read_legacy_vtk(path):
    """Points, cells (as offset steps) and colours of an ASCII legacy polydata file."""
    tokens = path.read_text().split()
    def numbers_after(keyword, skip, count, kind):
        start = tokens.index(keyword) + skip
        return [kind(token) for token in tokens[start:start + count]]
    point_count = int(tokens[tokens.index("POINTS") + 1])
    polygon_count = int(tokens[tokens.index("POLYGONS") + 1]) - 1
    offsets = numbers_after("OFFSETS", 2, polygon_count + 1, int)
    return {
        "points": numpy.array(numbers_after("POINTS", 3, 3 * point_count, float)).reshape(-1, 3),
        "cell sizes": numpy.diff(offsets),
        "colours": numpy.rint(numpy.array(
            numbers_after("COLOR_SCALARS", 3, 3 * point_count, float)).reshape(-1, 3) * 255),
    }


def read_vtp(path):
    """Arrays of an XML PolyData file in VTK's default layout: appended, base64, every
    array a UInt32 block header then zlib blocks, header and data encoded apart."""
    root = ElementTree.parse(path).getroot()
    assert root.get("header_type") == "UInt32" and root.get("compressor") == "vtkZLibDataCompressor"
    encoded = root.find("AppendedData").text.strip()[1:]  # after the leading "_"
    kinds = {"Float32": "f", "Int32": "i", "Int64": "q", "UInt8": "B"}

    def decode(element):
        start = int(element.get("offset"))
        block_count = struct.unpack("<I", base64.b64decode(encoded[start:start + 8])[:4])[0]
        header_chars = 4 * math.ceil(4 * (3 + block_count) / 3)
        header = base64.b64decode(encoded[start:start + header_chars])
        sizes = struct.unpack(f"<{block_count}I", header[12:])
        data = base64.b64decode(
            encoded[start + header_chars:start + header_chars + 4 * math.ceil(sum(sizes) / 3)])
        raw, position = b"", 0
        for size in sizes:
            raw += zlib.decompress(data[position:position + size])
            position += size
        kind = kinds[element.get("type")]
        return numpy.array(struct.unpack(f"<{len(raw) // struct.calcsize(kind)}{kind}", raw))

    piece = root.find("PolyData/Piece")
    offsets = decode(piece.find("Polys/DataArray[@Name='offsets']"))
    return {
        "counts": (int(piece.get("NumberOfPoints")), int(piece.get("NumberOfPolys"))),
        "points": decode(piece.find("Points/DataArray")).reshape(-1, 3),
        "cell sizes": numpy.diff(numpy.r_[0, offsets]),
        "colours": decode(piece.find("PointData/DataArray[@Name='RGB']")).reshape(-1, 3),
    }


def admesh_report(path):
    """admesh's figures for an STL file, by the names it prints them under."""
    report = subprocess.run(["admesh", str(path)], capture_output=True, text=True,
                            check=True).stdout
    return {name.strip(): float(value)
            for name, value in re.findall(r"([A-Z][A-Za-z ]+?)\s*:\s+(-?[\d.]+)", report)}


class IndependentReadersTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="independent-readers-"))
        environment = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        cls.cases = {}
        for table in Tables:
            shutil.copy(Examples / table, cls.work / table)
            status = subprocess.run([Program, table], cwd=cls.work, env=environment,
                                    stderr=subprocess.DEVNULL).returncode
            cls.cases[table] = (status, read_table(cls.work / table),
                                cls.work / (table[:-4] + "_3D"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def each_table(self):
        for table, (status, outlines, base) in self.cases.items():
            with self.subTest(table=table):
                self.assertEqual(status, NoDisplayStatus)
                yield outlines, base

    def assert_points(self, points, colours, outlines):
        expected = expected_points(outlines)
        numpy.testing.assert_allclose(points, [p for p, _ in expected], atol=1e-5)
        numpy.testing.assert_array_equal(colours, [c for _, c in expected])

    def test_stl_read_by_meshio(self):
        for outlines, base in self.each_table():
            mesh = meshio.read(base.with_suffix(".stl"))
            self.assertEqual(len(mesh.cells_dict["triangle"]), expected_triangles(outlines))
            # meshio merges the STL's repeated corners: every table point, no other.
            self.assertEqual({tuple(numpy.round(p, 4)) for p in mesh.points},
                             {tuple(numpy.round(p, 4)) for p, _ in expected_points(outlines)})

    def test_stl_read_by_admesh(self):
        for outlines, base in self.each_table():
            report = admesh_report(base.with_suffix(".stl"))
            facets = expected_triangles(outlines)
            self.assertEqual(report["Number of facets"], facets)
            self.assertEqual(report["Total disconnected facets"], 0)  # every prism closed
            self.assertEqual(report["Number of parts"], len(outlines))
            self.assertEqual(report["Backwards edges"], 0)
            # Every triangle faces into its prism, so admesh turns all of them outwards.
            self.assertEqual(report["Facets reversed"], facets)
            volume = expected_volume(outlines)
            self.assertAlmostEqual(report["Volume"], volume, delta=1e-5 * volume)

    def test_ply_read_by_meshio(self):
        for outlines, base in self.each_table():
            mesh = meshio.read(base.with_suffix(".ply"))
            self.assertEqual(len(mesh.cells_dict["triangle"]), expected_triangles(outlines))
            colours = numpy.c_[[mesh.point_data[c] for c in ("red", "green", "blue")]].T
            self.assert_points(mesh.points, colours, outlines)

    def test_legacy_vtk(self):
        for outlines, base in self.each_table():
            mesh = read_legacy_vtk(base.with_suffix(".vtk"))
            self.assertEqual(list(mesh["cell sizes"]), [3] * expected_triangles(outlines))
            self.assert_points(mesh["points"], mesh["colours"], outlines)

    def test_vtp(self):
        for outlines, base in self.each_table():
            mesh = read_vtp(base.with_suffix(".vtp"))
            triangles = expected_triangles(outlines)
            self.assertEqual(mesh["counts"], (len(expected_points(outlines)), triangles))
            self.assertEqual(list(mesh["cell sizes"]), [3] * triangles)
            self.assert_points(mesh["points"], mesh["colours"], outlines)


if __name__ == "__main__":
    Program, Examples = os.path.abspath(sys.argv[1]), Path(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
