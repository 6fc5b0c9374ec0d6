#!/usr/bin/python3
"""debian_package_test.py CPACK CPACK_CONFIG

Builds the Debian package of the build folder with CPack, checks its dependencies and
contents, unpacks it into a temporary root with dpkg -x and runs the installed program
on the installed sample table without a display: the four mesh files are written, then
the first picture fails with status 147 (-109).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

NoDisplayStatus = 147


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

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def test_depends_on_the_vtk_runtime(self):
        depends = [d.strip().split()[0]
                   for d in run("dpkg-deb", "-f", self.package, "Depends").split(",")]
        for package in ("libvtk9.1", "libx11-6", "libstdc++6", "libc6"):
            self.assertIn(package, depends)
        self.assertNotIn("libvtk9-dev", depends)

    def test_holds_program_manual_and_samples(self):
        contents = run("dpkg-deb", "-c", self.package)
        for path in ("./usr/bin/outline-extrude", "./usr/share/man/man1/outline-extrude.1.gz",
                     "./usr/bin/outline-extrude-check",
                     "./usr/share/man/man1/outline-extrude-check.1.gz",
                     "./usr/share/doc/outline-extrude/examples/site.csv"):
            self.assertIn(path, contents)

    def test_installed_program_converts_a_sample(self):
        root = self.work / "root"
        run("dpkg", "-x", self.package, root)
        work = self.work / "run"
        work.mkdir()
        shutil.copy(root / "usr/share/doc/outline-extrude/examples/site.csv", work)
        environment = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        status = subprocess.run([root / "usr/bin/outline-extrude", "site.csv"], cwd=work,
                                env=environment, capture_output=True).returncode
        self.assertEqual(status, NoDisplayStatus)
        self.assertEqual(sorted(p.name for p in work.iterdir()),
                         ["site.csv", "site_3D.ply", "site_3D.stl", "site_3D.vtk", "site_3D.vtp"])
        page = run("man", "-l", root / "usr/share/man/man1/outline-extrude.1.gz",
                   env={**environment, "MANPAGER": "cat", "LC_ALL": "C.UTF-8"})
        self.assertIn("EXIT STATUS", page)


if __name__ == "__main__":
    CPack, CPackConfig = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
