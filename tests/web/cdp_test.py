#!/usr/bin/env python3
"""The browser driver (tools/web/cdp.py) against real headless Chromium and
a small page of its own (tests/web/page/) served by `python3 -m http.server`
on 127.0.0.1: what it reports of the page's console and exceptions, where
its clicks land, its screenshots, resizes, reloads, second tabs, a browser
restarted on the same profile, and that it ends the browser it started.

    python3 tests/web/cdp_test.py
"""

import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "web"))
import cdp  # noqa: E402

PAGE_DIR = os.path.join(HERE, "page")
# How long the page may take to say a line, in seconds.
LINE_TIMEOUT_S = 15.0
SERVER_START_TIMEOUT_S = 10.0
RED = (255, 0, 0)
WHITE = (255, 255, 255)


def start_server(directory):
    """python3 -m http.server on a free port of 127.0.0.1: (process, url)."""
    server = subprocess.Popen(
        [sys.executable, "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", directory],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    deadline = time.monotonic() + SERVER_START_TIMEOUT_S
    line = ""
    while time.monotonic() < deadline:
        line = server.stdout.readline()
        found = re.search(r"port (\d+)", line)
        if found:
            return server, f"http://127.0.0.1:{found.group(1)}/"
        if server.poll() is not None:
            break
    server.kill()
    server.wait()
    raise RuntimeError("http.server did not start: " + line)


def numbers(line):
    return [int(n) for n in re.findall(r"-?\d+", line)]


class DriverTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server, cls.url = start_server(PAGE_DIR)

    @classmethod
    def tearDownClass(cls):
        cls.server.kill()
        cls.server.wait()
        cls.server.stdout.close()

    def setUp(self):
        self.browser = cdp.Browser(window=(800, 600))
        self.addCleanup(self.browser.close)

    def test_console_size_and_exceptions(self):
        tab = self.browser.open(self.url)
        width, height = numbers(tab.wait_for_console(r"^ready ", LINE_TIMEOUT_S))
        self.assertEqual([width, height], tab.evaluate("[window.innerWidth, window.innerHeight]"))
        self.assertLessEqual(width, 800)
        self.assertGreater(height, 300)
        self.assertEqual("visit 1", tab.wait_for_console(r"^visit ", LINE_TIMEOUT_S))
        self.assertEqual([], tab.exceptions)
        tab.evaluate("setTimeout(() => { throw new Error('thrown by the page'); }, 0); 1")
        tab.wait_for("true", timeout=1)
        deadline = time.monotonic() + LINE_TIMEOUT_S
        while not tab.exceptions and time.monotonic() < deadline:
            tab.poll(0.1)
        self.assertEqual(1, len(tab.exceptions))
        self.assertIn("thrown by the page", tab.exceptions[0])
        tab.evaluate("console.error('an error line')")
        self.assertEqual("an error line", tab.wait_for_console(r"^an error line$", LINE_TIMEOUT_S))
        self.assertIn(("error", "an error line"), tab.console)
        with self.assertRaises(cdp.CdpError):
            tab.wait_for_console(r"^never printed$", timeout=0.5)
        with self.assertRaises(cdp.CdpError):
            tab.evaluate("no_such_name.field")

    def test_clicks_land_where_aimed_and_show_in_screenshots(self):
        tab = self.browser.open(self.url)
        tab.wait_for_console(r"^ready ", LINE_TIMEOUT_S)
        points = [(100, 120), (350, 200), (20, 300)]
        for x, y in points:
            start = len(tab.console)
            tab.click(x, y)
            self.assertEqual([x, y, 0], numbers(tab.wait_for_console(r"^press ", LINE_TIMEOUT_S, start)))
            self.assertEqual([x, y, 0], numbers(tab.wait_for_console(r"^release ", LINE_TIMEOUT_S, start)))
        shot = cdp.Png(tab.screenshot(os.path.join(self.browser.temp, "clicks.png")))
        self.assertEqual(tab.evaluate("[window.innerWidth, window.innerHeight]"), [shot.width, shot.height])
        for x, y in points:
            self.assertEqual(RED, shot.pixel(x, y), (x, y))
            self.assertEqual(WHITE, shot.pixel(x + 15, y), (x + 15, y))
        self.assertEqual(WHITE, shot.pixel(600, 400))

    def test_resize_reaches_the_page(self):
        tab = self.browser.open(self.url)
        tab.wait_for_console(r"^ready ", LINE_TIMEOUT_S)
        for width, height in [(640, 480), (1024, 700)]:
            start = len(tab.console)
            tab.resize(width, height)
            got = numbers(tab.wait_for_console(r"^resize %d " % width, LINE_TIMEOUT_S, start))
            self.assertEqual(got, tab.evaluate("[window.innerWidth, window.innerHeight]"))
            self.assertLessEqual(got[1], height)
            self.assertGreater(got[1], height - 200)

    def test_reload_and_a_second_tab_share_the_profile(self):
        first = self.browser.open(self.url)
        self.assertEqual("lock held", first.wait_for_console(r"^lock ", LINE_TIMEOUT_S))
        self.assertEqual("visit 1", first.wait_for_console(r"^visit ", LINE_TIMEOUT_S))
        first.reload()
        self.assertEqual("visit 2", first.wait_for_console(r"^visit ", LINE_TIMEOUT_S))
        self.assertEqual("lock held", first.wait_for_console(r"^lock ", LINE_TIMEOUT_S))
        second = self.browser.open(self.url)
        self.assertEqual("lock refused", second.wait_for_console(r"^lock ", LINE_TIMEOUT_S))
        self.assertEqual("visit 3", second.wait_for_console(r"^visit ", LINE_TIMEOUT_S))
        self.assertEqual([], first.exceptions + second.exceptions)

    def test_a_kept_profile_survives_a_restart_and_the_browser_ends(self):
        profile = tempfile.mkdtemp(prefix="pelterwick-profile-")
        self.addCleanup(subprocess.run, ["rm", "-rf", profile])
        visits = []
        pids = []
        for _ in range(2):
            with cdp.Browser(profile=profile) as browser:
                pids.append(browser.process.pid)
                tab = browser.open(self.url)
                visits.append(tab.wait_for_console(r"^visit ", LINE_TIMEOUT_S))
                self.assertRegex(browser.version(), r"Chrome/\d+")
            self.assertIsNotNone(browser.process.poll())
            self.assertFalse(os.path.exists(browser.temp))
            with self.assertRaises(ProcessLookupError):
                os.kill(browser.process.pid, 0)
        self.assertEqual(["visit 1", "visit 2"], visits)
        self.assertNotEqual(pids[0], pids[1])
        self.assertTrue(os.path.isdir(profile))


if __name__ == "__main__":
    unittest.main(verbosity=2)
