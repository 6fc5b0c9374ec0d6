#!/usr/bin/python3
"""room_layers_test.py SOURCE_DIR OUTLINE_EXTRUDE_CHECK ROOM_LIBRARY...

The rooms of src/ as the build links them: every room is a library of CMakeLists.txt
(outline_extrude_room or outline_extrude_command), and the rooms it links there are the
only ones whose headers it may include. Fails when a file includes a room its room does
not link, when the rooms link each other in a loop, when two modules (a header with its
.cpp) include each other round a loop, when two room libraries define the same symbol,
or when the checker links the renderer or X.
"""
import re
import subprocess
import sys
import unittest
from pathlib import Path

RoomCall = re.compile(r"^outline_extrude_(room|command)\((.*?)\)", re.M | re.S)
Include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# What the checker must not link: the renderer and the window system.
RendererLibraries = re.compile(r"libvtkRendering|libvtkIO(Image|PLY|XML|Legacy|Geometry)|libX11")


def room_links():
    """{room: set of rooms its library links}, from the top-level CMakeLists.txt."""
    text = re.sub(r"#.*", "", (Source / "CMakeLists.txt").read_text())
    links = {}
    for kind, arguments in RoomCall.findall(text):
        words = arguments.split()
        room = words[0] if kind == "room" else words[2]
        after_links = words[words.index("LINKS") + 1:] if "LINKS" in words else []
        links[room] = {word[len("outline_extrude_"):] for word in after_links
                       if word.startswith("outline_extrude_")}
    return links


def includes_by_file():
    """{path below src/: the project headers it includes}."""
    return {path.relative_to(Source / "src"): Include.findall(path.read_text())
            for path in sorted((Source / "src").rglob("*")) if path.suffix in (".h", ".cpp")}


def find_loop(graph):
    """One loop of `graph` ({node: set of nodes}) as a list of nodes, or None."""
    state = {}

    def visit(node, path):
        state[node] = "open"
        for successor in sorted(graph.get(node, ())):
            if state.get(successor) == "open":
                return path[path.index(successor):] + [successor]
            if successor not in state:
                loop = visit(successor, path + [successor])
                if loop:
                    return loop
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            loop = visit(node, [node])
            if loop:
                return loop
    return None


class RoomLayersTest(unittest.TestCase):
    def setUp(self):
        self.links = room_links()
        self.includes = includes_by_file()

    def test_every_room_is_a_library(self):
        rooms = {path.name for path in (Source / "src").iterdir() if path.is_dir()}
        self.assertEqual(rooms - set(self.links), set(),
                         "a folder of src/ without its outline_extrude_room in CMakeLists.txt")

    def test_includes_stay_in_the_room_or_go_to_a_room_it_links(self):
        climbs = []
        for path, headers in self.includes.items():
            room = path.parts[0]
            for header in headers:
                other = header.split("/")[0]
                if other in self.links and other != room and other not in self.links.get(room, ()):
                    climbs.append(f"src/{path} includes {header}: {room} does not link {other}")
        self.assertEqual(climbs, [])

    def test_rooms_link_no_loop(self):
        self.assertIsNone(find_loop(self.links))

    def test_modules_include_each_other_in_no_loop(self):
        graph = {}
        for path, headers in self.includes.items():
            module = str(path.with_suffix(""))
            graph.setdefault(module, set()).update(
                str(Path(header).with_suffix("")) for header in headers
                if (Source / "src" / header).exists() and str(Path(header).with_suffix("")) != module)
        self.assertIsNone(find_loop(graph))

    def test_no_symbol_is_defined_by_two_rooms(self):
        owners = {}
        for library in Libraries:
            listing = subprocess.run(["nm", "--defined-only", "--extern-only", "-C", library],
                                     capture_output=True, text=True, check=True).stdout
            for line in listing.splitlines():
                fields = line.split(" ", 2)
                # Strong definitions only: inline functions and templates are weak (W, V, u).
                if len(fields) == 3 and fields[1] in "TDBR":
                    owners.setdefault(fields[2], set()).add(Path(library).name)
        self.assertEqual({symbol: libraries for symbol, libraries in owners.items()
                          if len(libraries) > 1}, {})

    def test_checker_links_no_renderer_and_no_x(self):
        dynamic = subprocess.run(["readelf", "-d", Checker], capture_output=True, text=True,
                                 check=True).stdout
        needed = re.findall(r"\(NEEDED\).*\[(.*)\]", dynamic)
        self.assertTrue(needed)
        self.assertEqual([library for library in needed if RendererLibraries.search(library)], [])


if __name__ == "__main__":
    Source, Checker, Libraries = Path(sys.argv[1]), sys.argv[2], sys.argv[3:]
    unittest.main(argv=sys.argv[:1], verbosity=2)
