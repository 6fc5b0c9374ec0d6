#!/usr/bin/python3
"""debian_package_test.py CPACK CPACK_CONFIG SOURCE_DIR

Builds the Debian package of the build folder with CPack, checks its dependencies and
contents, its copyright file against LICENSE and its changelog against its version, has
lintian find no error and no warning in it, unpacks it into a temporary root with dpkg -x
and runs the installed program on the installed sample table without a display: the four
mesh files are written, then the first picture fails with status 147 (-109). The
installed batch command then converts every installed sample table under its own Xvfb,
and the installed importer makes a table of a GeoJSON footprint that the installed
checker passes.
"""
import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

NoDisplayStatus = 147
Doc = "usr/share/doc/outline-extrude"
Commands = ("outline-extrude", "outline-extrude-batch", "outline-extrude-check",
            "outline-extrude-import", "outline-extrude-sheet", "outline-extrude-with-display")
CopyrightFormat = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"


def run(*command, **options):
    return subprocess.run([str(part) for part in command], capture_output=True, text=True,
                          check=True, **options).stdout


class DebianPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="debian-package-"))
        run(CPack, "-G", "DEB", "--config", CPackConfig, "-B", cls.work / "out")
        packages = list((cls.work / "out").glob("outline-extrude_*.deb"))
        assert len(packages) == 1, packages
        cls.package = packages[0]
        cls.root = cls.work / "root"
        run("dpkg", "-x", cls.package, cls.root)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def test_depends_on_the_vtk_runtime(self):
        depends = [d.strip().split()[0]
                   for d in run("dpkg-deb", "-f", self.package, "Depends").split(",")]
        for package in ("libvtk9.1", "libgdal32", "libx11-6", "libstdc++6", "libc6"):
            self.assertIn(package, depends)
        self.assertNotIn("libvtk9-dev", depends)

    def test_holds_commands_manuals_samples_copyright_and_changelog(self):
        contents = run("dpkg-deb", "-c", self.package)
        paths = [f"./usr/bin/{c}" for c in Commands]
        paths += [f"./usr/share/man/man1/{c}.1.gz" for c in Commands]
        paths += [f"./{Doc}/{name}" for name in ("README", "examples/site.csv", "copyright",
                                                 "changelog.Debian.gz")]
        for path in paths:
            self.assertIn(path, contents)

    def test_installed_readme_speaks_of_installed_things_only(self):
        # The project's README.md shows pictures and runs scripts that the package does
        # not hold; the installed README names every installed command with its manual
        # page, and the sample tables where they are.
        self.assertFalse((self.root / Doc / "README.md").exists())
        readme = (self.root / Doc / "README").read_text()
        for command in sorted(p.name for p in (self.root / "usr/bin").iterdir()):
            self.assertIn(f"man {command}", readme)
        self.assertIn(f"/{Doc}", readme)
        self.assertTrue((self.root / Doc / "examples").is_dir())
        self.assertNotRegex(readme, r"scripts/|doc/gallery|\.md\b")

    def test_copyright_file_is_machine_readable_and_carries_the_licence(self):
        paragraphs = (self.root / Doc / "copyright").read_text().split("\n\n")
        self.assertEqual(paragraphs[0].splitlines()[0], CopyrightFormat)
        self.assertIn("Files: *\nCopyright: 2026 The outline-extrude developers\n"
                      "License: BSD-3-Clause", paragraphs)
        licence = paragraphs[2].splitlines()
        self.assertEqual(licence[0], "License: BSD-3-Clause")
        terms = "\n".join("" if line == " ." else line[1:] for line in licence[1:])
        whole = (Source / "LICENSE").read_text()
        self.assertEqual(terms + "\n", whole[whole.index("Redistribution"):])

    def test_changelog_is_reproducible_and_names_the_package_version(self):
        changelog = self.root / Doc / "changelog.Debian.gz"
        header = changelog.read_bytes()[:10]
        self.assertEqual(header[3] & 0x08, 0, "gzip header holds a file name")
        self.assertEqual(header[4:8], bytes(4), "gzip header holds a time stamp")
        plain = self.work / "changelog"
        plain.write_bytes(gzip.decompress(changelog.read_bytes()))
        for field in ("Source", "Version"):
            self.assertEqual(run("dpkg-parsechangelog", "-l", plain, "-S", field).strip(),
                             run("dpkg-deb", "-f", self.package,
                                 "Package" if field == "Source" else field).strip())

    def test_lintian_finds_no_error_or_warning(self):
        result = subprocess.run(["lintian", "--fail-on", "error,warning", self.package],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_installed_program_converts_a_sample(self):
        work = self.work / "run"
        work.mkdir()
        shutil.copy(self.root / Doc / "examples/site.csv", work)
        environment = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        status = subprocess.run([self.root / "usr/bin/outline-extrude", "site.csv"], cwd=work,
                                env=environment, capture_output=True).returncode
        self.assertEqual(status, NoDisplayStatus)
        self.assertEqual(sorted(p.name for p in work.iterdir()),
                         ["site.csv", "site_3D.ply", "site_3D.stl", "site_3D.vtk", "site_3D.vtp"])
        for command in Commands:
            page = run("man", "-l", self.root / f"usr/share/man/man1/{command}.1.gz",
                       env={**environment, "MANPAGER": "cat", "LC_ALL": "C.UTF-8"})
            self.assertIn("EXIT STATUS", page)

    def test_installed_importer_makes_a_table_the_installed_checker_passes(self):
        # The installed README's GIS path: a GeoJSON footprint (counter-clockwise, as
        # GeoJSON writes it) with a height attribute becomes a table with no warning.
        readme = (self.root / Doc / "README").read_text()
        self.assertIn("outline-extrude-import buildings.gpkg -o city.csv --height height",
                      readme)
        work = self.work / "import"
        work.mkdir()
        ring = [[500000, 6000000], [500020, 6000000], [500020, 6000010], [500000, 6000010],
                [500000, 6000000]]
        (work / "buildings.geojson").write_text(
            '{"type":"FeatureCollection","crs":{"type":"name","properties":'
            '{"name":"urn:ogc:def:crs:EPSG::32633"}},"features":[{"type":"Feature",'
            '"properties":{"height":12},"geometry":{"type":"Polygon","coordinates":[%s]}}]}'
            % ring)
        imported = subprocess.run(
            [self.root / "usr/bin/outline-extrude-import", "buildings.geojson", "-o",
             "city.csv", "--height", "height"], cwd=work, capture_output=True, text=True)
        self.assertEqual(imported.returncode, 0, imported.stdout + imported.stderr)
        checked = subprocess.run([self.root / "usr/bin/outline-extrude-check", "city.csv"],
                                 cwd=work, capture_output=True, text=True)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        self.assertIn("0 warnings", checked.stdout)

    def test_installed_batch_converts_the_sample_tables(self):
        # Without a display the batch starts its own Xvfb; it finds the installed
        # converter, checker and sheet maker (for the report) beside itself.
        work = self.work / "batch"
        shutil.copytree(self.root / Doc / "examples", work / "examples")
        environment = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        environment["PATH"] = "/usr/bin:/bin"
        result = subprocess.run(
            [self.root / "usr/bin/outline-extrude-batch", "--report", "report", "examples"],
            cwd=work, env=environment, capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        tables = sorted(p.name for p in (work / "examples").glob("*.csv"))
        for table in tables:
            self.assertRegex(result.stdout, rf"(?m)^examples/{table}: ok, 58 files, ")
        self.assertRegex(result.stdout, rf"(?m)^summary: {len(tables)} converted, 0 failed, ")
        self.assertNotIn("no outline-extrude-check found", result.stderr)
        self.assertNotIn("no outline-extrude-sheet found", result.stderr)
        self.assertTrue((work / "report/index.html").is_file())
        self.assertEqual(len(list((work / "report/tables").glob("*/*_sheet.jpg"))), len(tables))

    def test_installed_display_wrapper_starts_a_server(self):
        wrapper = self.root / "usr/bin/outline-extrude-with-display"
        environment = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        live = subprocess.run(
            [wrapper, "sh", "-c", 'n=${DISPLAY#:}; test -S "/tmp/.X11-unix/X${n%%.*}"'],
            env=environment, capture_output=True, text=True)
        self.assertEqual(live.returncode, 0, live.stderr)
        usage = subprocess.run([wrapper], capture_output=True, text=True)
        self.assertEqual((usage.returncode, usage.stderr),
                         (2, "usage: outline-extrude-with-display COMMAND [ARGUMENT...]\n"))


if __name__ == "__main__":
    CPack, CPackConfig, Source = sys.argv[1], sys.argv[2], Path(sys.argv[3]).resolve()
    unittest.main(argv=sys.argv[:1], verbosity=2)
