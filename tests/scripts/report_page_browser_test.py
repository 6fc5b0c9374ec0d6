#!/usr/bin/python3
"""report_page_browser_test.py OUTLINE_EXTRUDE_BATCH STAND_IN_CONVERTER TEST_DATA ARTEFACTS

Builds the --report page of a small batch (a table converted cleanly, one with check
warnings, one that fails, and one named <img src=x onerror=alert(1)>.csv) with a
stand-in converter that leaves real views without rendering, the real checker and the
real outline-extrude-sheet, checks that every page is well-formed HTML, then loads it
in headless Chromium from file:// and from a static web server: every image shown has
loaded, every link leads to a file, the filter shows only the failed table (or only
the tables with warnings), the hostile name is text and no script runs, and nothing is
logged on the console. Keeps a screenshot of the page in ARTEFACTS.
"""
import html.parser
import http.server
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest
import urllib.parse
from functools import partial
from pathlib import Path

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

Hostile = "<img src=x onerror=alert(1)>.csv"
# Elements that have no end tag.
VoidElements = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta",
                "source", "track", "wbr"}


class TagBalance(html.parser.HTMLParser):
    """Fails on an end tag that closes no open element and on elements left open."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.open = []
        self.problems = []

    def handle_starttag(self, tag, attrs):
        if tag not in VoidElements:
            self.open.append(tag)

    def handle_endtag(self, tag):
        if not self.open or self.open[-1] != tag:
            self.problems.append(f"</{tag}> closes {self.open[-1:]} at {self.getpos()}")
            return
        self.open.pop()


def problems_of(page):
    parser = TagBalance()
    parser.feed(page.read_text(encoding="utf-8"))
    parser.close()
    return parser.problems + [f"<{tag}> left open" for tag in parser.open]


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *arguments):
        pass


class ReportPageBrowserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="report-page-"))
        maps = cls.work / "maps"
        maps.mkdir()
        clean = (TestData / "check_clean_square.csv").read_text()
        (maps / "clean.csv").write_text(clean)
        (maps / "warned.csv").write_text((TestData / "check_decimal_comma.csv").read_text())
        (maps / "failing.csv").write_text("fail\n" + clean)
        (maps / Hostile).write_text(clean)
        cls.report = cls.work / "report"
        cls.batch = subprocess.run(
            [Batch, "--converter", StandIn, "--report", "report", "-j", "2", "maps"],
            cwd=cls.work, capture_output=True, text=True, timeout=300)
        options = webdriver.ChromeOptions()
        for argument in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage",
                         "--window-size=1280,1600", "--allow-file-access-from-files"):
            options.add_argument(argument)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        cls.driver = webdriver.Chrome(options=options)
        server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), partial(QuietHandler, directory=str(cls.work)))
        cls.server = server
        threading.Thread(target=server.serve_forever, daemon=True).start()

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.shutdown()
        cls.server.server_close()
        shutil.rmtree(cls.work)

    def test_batch_wrote_the_report(self):
        self.assertEqual(self.batch.returncode, 1, self.batch.stderr)  # failing.csv failed
        self.assertTrue((self.report / "index.html").is_file(), self.batch.stderr)
        self.assertEqual(sorted(p.name for p in self.report.iterdir()), ["index.html", "tables"])

    def test_pages_are_well_formed(self):
        pages = [self.report / "index.html", *sorted(self.report.glob("tables/*/views.html"))]
        self.assertEqual(len(pages), 4)  # a page of pictures for each converted table
        for page in pages:
            with self.subTest(page.relative_to(self.report)):
                self.assertEqual(problems_of(page), [])
                self.assertTrue(page.read_text().startswith("<!DOCTYPE html>"))

    def urls(self):
        return {"file": self.report.as_uri() + "/index.html",
                "server": f"http://127.0.0.1:{self.server.server_port}/report/index.html"}

    def load(self, url):
        self.driver.get(url)
        WebDriverWait(self.driver, 30).until(
            lambda driver: driver.execute_script("return document.readyState") == "complete")

    def shown_images_loaded(self):
        # Each image brought into view (they load lazily), then all waited for.
        for image in self.driver.find_elements(By.TAG_NAME, "img"):
            self.driver.execute_script("arguments[0].scrollIntoView()", image)
        WebDriverWait(self.driver, 30).until(lambda driver: driver.execute_script(
            "return [...document.images].every(image => image.complete)"))
        return self.driver.execute_script(
            "return [...document.images].map(image => [image.getAttribute('src'),"
            " image.naturalWidth])")

    def local_file(self, href, base_url):
        url = urllib.parse.urljoin(base_url, href)
        parts = urllib.parse.urlsplit(url)
        path = urllib.parse.unquote(parts.path)
        if parts.scheme == "http":
            return self.work / path.lstrip("/")
        return Path(path)

    def assert_links_resolve(self, url):
        hrefs = self.driver.execute_script(
            "return [...document.querySelectorAll('a[href]')].map(a => a.getAttribute('href'))")
        self.assertTrue(hrefs)
        for href in hrefs:
            with self.subTest(href=href):
                self.assertFalse(urllib.parse.urlsplit(href).scheme, href)  # relative
                self.assertTrue(self.local_file(href, url).is_file(), href)
        return hrefs

    def test_images_links_and_console_from_file_and_server(self):
        for name, url in self.urls().items():
            with self.subTest(name):
                self.driver.get_log("browser")  # what earlier pages logged
                self.load(url)
                images = self.shown_images_loaded()
                self.assertEqual(len(images), 3)  # the converted tables' sheets
                for source, width in images:
                    self.assertGreater(width, 0, source)
                hrefs = self.assert_links_resolve(url)
                views = [href for href in hrefs if href.endswith("views.html")]
                self.assertEqual(len(views), 3)
                for page in views:
                    page_url = urllib.parse.urljoin(url, page)
                    self.load(page_url)
                    self.assertTrue(all(width > 0 for _, width in self.shown_images_loaded()))
                    # The sheet's 54 pictures and the way back.
                    self.assertEqual(len(self.assert_links_resolve(page_url)), 55)
                self.assertEqual(self.driver.get_log("browser"), [])

    def shown_tables(self):
        return [item.find_element(By.TAG_NAME, "h2").text
                for item in self.driver.find_elements(By.CSS_SELECTOR, ".tables > li")
                if item.is_displayed()]

    def test_filter_and_escaped_names(self):
        self.load(self.urls()["file"])
        every = ["maps/" + Hostile, "maps/clean.csv", "maps/failing.csv", "maps/warned.csv"]
        self.assertEqual(self.shown_tables(), every)
        self.driver.find_element(By.CSS_SELECTOR, "label[for=show-failed]").click()
        self.assertEqual(self.shown_tables(), ["maps/failing.csv"])
        self.driver.find_element(By.CSS_SELECTOR, "label[for=show-warned]").click()
        self.assertEqual(self.shown_tables(), ["maps/warned.csv"])
        self.driver.find_element(By.CSS_SELECTOR, "label[for=show-all]").click()
        self.assertEqual(self.shown_tables(), every)
        # The hostile name is text: no element of its making, no alert.
        self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, "img[src=x]"), [])
        with self.assertRaises(NoAlertPresentException):
            self.driver.switch_to.alert.text
        self.assertIn("7 check warnings", self.driver.find_element(By.TAG_NAME, "body").text)
        Artefacts.mkdir(parents=True, exist_ok=True)
        self.driver.save_screenshot(str(Artefacts / "report_page.png"))


if __name__ == "__main__":
    Batch, StandIn, TestData, Artefacts = sys.argv[1], sys.argv[2], Path(sys.argv[3]), Path(sys.argv[4])
    del sys.argv[1:5]
    unittest.main(verbosity=2)
