#!/usr/bin/env python3
"""The web game as a player gets it: the zip that tools/web/pack.sh made,
unpacked into a fresh folder, served by `python3 -m http.server` on
127.0.0.1 and played in headless Chromium through tools/web/cdp.py: the
page loads without an exception and draws; the canvas follows the window's
size; SAVE saves and a reload loads what was saved, a point scored just
before the reload included; a click on Bob scores; SHOP opens its panel; a
second tab is refused (and a page without Web Locks says it runs
unlocked); a save the browser's storage refuses is reported
and the game plays on; leaving the page saves; a save outlasts a restart
of the browser.

    python3 tests/web/game_test.py BUILD_DIR     (a web build, packed)
"""

import glob
import os
import re
import shutil
import sys
import tempfile
import time
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "web"))
import cdp  # noqa: E402
from cdp_test import start_server  # noqa: E402

BUILD_DIR = None  # from the command line
VIEW_W, VIEW_H = 960, 540  # the game's window size at start, px
# Deadlines, in seconds, generous for a busy 2-core machine, where the
# browser draws its WebGL on the CPU: waits end as soon as their condition holds.
START_TIMEOUT_S = 30.0
LINE_TIMEOUT_S = 15.0
SCORE_TIMEOUT_S = 30.0  # clicks on Bob's path until he walks into one
# Where the game keeps slot 1 inside the page, and the storage item that
# mirrors it (tools/web/pre.js).
SAVE_PATH = "/home/web_user/.config/Pelterwick/save.dat"
SAVE_ITEM = "pelterwick-file:" + SAVE_PATH
# The top buttons at 960 x 540: SAVE (530, 12, 100, 44), SHOP (810, 12, 135, 44).
SAVE_BUTTON = (580, 34)
SHOP_BUTTON = (877, 34)
# HIRE KID's left edge in the open shop, drawn in the buttons' outline colour.
HIRE_KID_EDGE = (330, 237)
OUTLINE = (240, 125, 155)
WHITE = (255, 255, 255)
# A point on Bob's body for part of each of his walks across (see
# tests/e2e/throwing.sh): clicked every CLICK_GAP_S until a point comes in.
BOB_HIT = (636, 340)
CLICK_GAP_S = 0.1
# The load of a game without kids, any points.
LOADED_NO_KIDS = r"^Save loaded! Points: \d+, helpers: 0, speed upgrades: 0$"


def first_frame_drawn(shot):
    """The white background above Bob and the pink HUD text top left."""
    if shot.pixel(480, 110) != WHITE:
        return False
    return any(r > g + 60 and r > b + 40
               for y in range(12, 32) for x in range(15, 200)
               for r, g, b in [shot.pixel(x, y)])


def loaded_points(line):
    """The points of a "Save loaded! Points: " line."""
    return int(re.match(r"^Save loaded! Points: (\d+),", line).group(1))


def last_points(lines, default):
    """The total of the last "Tomato Points: " line among console lines."""
    totals = [int(found.group(1)) for _, text in lines
              for found in [re.match(r"^Tomato Points: (\d+)$", text)] if found]
    return totals[-1] if totals else default


def leave_page(tab, points):
    """Takes the tab away from the game (its pagehide comes, and no point
    after it); the last total the game printed (points if none)."""
    start = len(tab.events)
    tab.send("Page.navigate", {"url": "about:blank"})
    tab.wait_for_event("Page.domContentEventFired", start)
    return last_points(tab.console, points)


def fill_storage(tab):
    """The site's storage full to the last byte."""
    tab.evaluate("""(() => { let i = 0;
        for (let size = 1 << 20; size >= 1; size >>= 2) {
          const text = 'x'.repeat(size);
          try { for (;;) localStorage.setItem('filler' + i++, text); } catch (e) {}
        } })(); 1""")


def free_storage(tab):
    tab.evaluate("Object.keys(localStorage).filter(k => k.startsWith('filler'))"
                 ".forEach(k => localStorage.removeItem(k)); 1")


class WebGameTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        zips = glob.glob(os.path.join(BUILD_DIR, "Pelterwick-*-web.zip"))
        if len(zips) != 1:
            raise RuntimeError(f"expected one Pelterwick-*-web.zip in {BUILD_DIR}, found {zips}")
        cls.site = tempfile.mkdtemp(prefix="pelterwick-site-")
        with zipfile.ZipFile(zips[0]) as z:
            z.extractall(cls.site)
        (folder,) = glob.glob(os.path.join(cls.site, "Pelterwick-*-web"))
        cls.server, cls.url = start_server(folder)

    @classmethod
    def tearDownClass(cls):
        cls.server.kill()
        cls.server.wait()
        cls.server.stdout.close()
        shutil.rmtree(cls.site, ignore_errors=True)

    def setUp(self):
        self.browser = cdp.Browser(window=(VIEW_W, VIEW_H + 100))
        self.addCleanup(self.browser.close)

    def shot(self, tab, name):
        return cdp.Png(tab.screenshot(os.path.join(self.browser.temp, name + ".png")))

    def open_game(self, url=None, browser=None):
        """A tab at 960 x 540 showing the game's first frame (in this
        test's browser, or the one given); returns it with the seconds from
        opening to that frame."""
        browser = browser or self.browser
        target = browser.http("/json/new?about:blank", method="PUT")
        tab = cdp.Tab(browser, target)
        browser.tabs.append(tab)
        tab.set_viewport(VIEW_W, VIEW_H)
        started = time.monotonic()
        tab.navigate(url or self.url)
        self.wait_for_frame(tab)
        return tab, time.monotonic() - started

    def wait_for_frame(self, tab):
        deadline = time.monotonic() + START_TIMEOUT_S
        while not first_frame_drawn(self.shot(tab, "first-frame")):
            if tab.exceptions or time.monotonic() > deadline:
                self.fail(f"no first frame; printed {tab.console}, thrown {tab.exceptions}")
            tab.poll(0.05)

    def prepare_save(self, points, kids, upgrades):
        """Slot 1 as a game of these counters left it, put into the site's
        storage from a page of the site where no game runs."""
        tab = self.browser.open(self.url + "README.txt")
        tab.wait_for("document.readyState === 'complete'")
        text = f"PELTERWICK_SAVE_1\\n{points}\\n{kids}\\n{upgrades}\\n"
        tab.evaluate(f"localStorage.setItem('{SAVE_ITEM}', '{text}'); 1")
        tab.close()
        self.browser.tabs.remove(tab)

    def score_a_point(self, tab):
        """Clicks across Bob's path until a point comes in; its line."""
        deadline = time.monotonic() + SCORE_TIMEOUT_S
        start = len(tab.console)
        while time.monotonic() < deadline:
            tab.click(*BOB_HIT)
            try:
                return tab.wait_for_console(r"^Tomato Points: \d+$", CLICK_GAP_S, start)
            except cdp.CdpError:
                pass
        self.fail(f"no point within {SCORE_TIMEOUT_S} s of clicks at {BOB_HIT}; printed {tab.console}")

    def test_loads_draws_and_follows_the_window(self):
        tab, seconds = self.open_game()
        print(f"\n  open to first frame: {seconds * 1000:.0f} ms", file=sys.stderr)
        self.assertEqual([], tab.exceptions)
        self.assertEqual([], [line for kind, line in tab.console if kind == "error"])
        self.assertEqual([VIEW_W, VIEW_H], tab.evaluate("[Module.canvas.width, Module.canvas.height]"))
        self.assertEqual("Pelterwick", tab.evaluate("document.title"))
        self.assertEqual([200, "image/png"], tab.evaluate(
            "fetch(document.querySelector('link[rel=icon]').href)"
            ".then(r => [r.status, r.headers.get('content-type')])"))
        tab.send("Emulation.clearDeviceMetricsOverride")
        for width, height in [(700, 500), (1200, 800)]:
            tab.resize(width, height)
            size = tab.wait_for(
                "window.innerWidth === Module.canvas.width && window.innerHeight === Module.canvas.height"
                f" && window.innerWidth <= {width} && window.innerWidth > {width - 50}"
                " && [window.innerWidth, window.innerHeight]", timeout=LINE_TIMEOUT_S)
            self.assertLessEqual(size[1], height)
        self.assertEqual([], tab.exceptions)

    def test_save_reload_and_a_point_just_before_a_reload(self):
        self.prepare_save(25, 0, 0)
        tab, _ = self.open_game()
        tab.wait_for_console(r"^Save loaded! Points: 25, helpers: 0, speed upgrades: 0$", LINE_TIMEOUT_S)
        tab.click(*SAVE_BUTTON)
        tab.wait_for_console(r"^Saved slot 1!$", LINE_TIMEOUT_S)
        points = int(self.score_a_point(tab).split(": ")[1])
        self.assertEqual(26, points)
        before = list(tab.console)
        tab.reload()  # at once: the point's save must already be kept
        loaded = tab.wait_for_console(LOADED_NO_KIDS, START_TIMEOUT_S)
        # Tomatoes still in the air may score after the last line that came
        # through before the page went, never fewer.
        printed = before + tab.console[:[text for _, text in tab.console].index(loaded)]
        self.assertGreaterEqual(loaded_points(loaded), last_points(printed, points))
        self.assertEqual([], tab.exceptions)

    def test_shop_opens_its_panel(self):
        self.prepare_save(25, 0, 0)
        tab, _ = self.open_game()
        self.assertNotEqual(OUTLINE, self.shot(tab, "closed").pixel(*HIRE_KID_EDGE))
        tab.click(*SHOP_BUTTON)
        deadline = time.monotonic() + LINE_TIMEOUT_S
        while self.shot(tab, "shop").pixel(*HIRE_KID_EDGE) != OUTLINE:
            self.assertLess(time.monotonic(), deadline, "HIRE KID's edge not drawn after a click on SHOP")
            tab.poll(0.05)

    def test_a_second_tab_is_refused(self):
        first, _ = self.open_game()
        second = self.browser.open(self.url)
        second.wait_for_console(r"^Pelterwick is already running\.$", LINE_TIMEOUT_S)
        second.wait_for("document.getElementById('message').textContent === 'Pelterwick is already running.'")
        self.assertFalse(second.evaluate("Module.calledRun === true"))
        # The first plays on, once shown again: a hidden tab rests.
        first.bring_to_front()
        first.click(*SAVE_BUTTON)
        first.wait_for_console(r"^Saved slot 1!$", LINE_TIMEOUT_S)
        # Once the first tab is closed, the second one plays after a reload.
        first.close()
        self.browser.tabs.remove(first)
        second.wait_for("navigator.locks.query().then(state => state.held.length === 0)", LINE_TIMEOUT_S)
        second.bring_to_front()
        second.reload()
        second.wait_for_console(r"^Save loaded! Points: 0, helpers: 0, speed upgrades: 0$", START_TIMEOUT_S)
        self.wait_for_frame(second)

    def test_without_web_locks_the_page_says_so_and_plays(self):
        # What a page served over plain http from another computer gets.
        target = self.browser.http("/json/new?about:blank", method="PUT")
        tab = cdp.Tab(self.browser, target)
        self.browser.tabs.append(tab)
        tab.send("Page.addScriptToEvaluateOnNewDocument", {
            "source": "Object.defineProperty(Navigator.prototype, 'locks', { get: () => undefined });"})
        tab.set_viewport(VIEW_W, VIEW_H)
        tab.navigate(self.url)
        tab.wait_for_console(r"^The browser gives this page no Web Locks, so the game runs unlocked", LINE_TIMEOUT_S)
        self.wait_for_frame(tab)
        tab.click(*SAVE_BUTTON)
        tab.wait_for_console(r"^Saved slot 1!$", LINE_TIMEOUT_S)

    def test_a_refused_save_is_reported_and_play_goes_on(self):
        tab, _ = self.open_game()
        fill_storage(tab)
        self.score_a_point(tab)
        refused = tab.wait_for_console(r"^Save failed: ", LINE_TIMEOUT_S)
        self.assertRegex(refused, "^Save failed: " + SAVE_PATH + " is saved for this run only: "
                         "the browser's storage refused it: .*quota")
        free_storage(tab)
        start = len(tab.console)
        tab.click(*SAVE_BUTTON)
        tab.wait_for_console(r"^Saved slot 1!$", LINE_TIMEOUT_S, start)
        # The save in the page's files is the game's own: the next save
        # replaces it without keeping it aside as a stranger's, and sticks.
        errors = [line for kind, line in tab.console[start:] if kind == "error"]
        self.assertEqual([], errors)
        self.assertEqual([], tab.exceptions)
        self.assertTrue(tab.evaluate(f"localStorage.getItem('{SAVE_ITEM}') !== null"))

    def test_leaving_the_page_saves_what_the_storage_refused_before(self):
        # No save yet: the first one needs room for a new item, which the
        # full storage does not have.
        tab, _ = self.open_game()
        fill_storage(tab)
        points = int(self.score_a_point(tab).split(": ")[1])
        tab.wait_for_console(r"^Save failed: ", LINE_TIMEOUT_S)
        free_storage(tab)
        # Only the page's closing saves the point now (unless a tomato
        # still in the air scores first). Without a save the game would
        # start fresh, saying nothing.
        points = leave_page(tab, points)
        start = len(tab.console)
        tab.navigate(self.url)
        loaded = tab.wait_for_console(LOADED_NO_KIDS, START_TIMEOUT_S, start)
        self.assertGreaterEqual(loaded_points(loaded), points)

    def test_a_save_outlasts_a_browser_restart(self):
        profile = tempfile.mkdtemp(prefix="pelterwick-profile-")
        self.addCleanup(shutil.rmtree, profile, True)
        with cdp.Browser(window=(VIEW_W, VIEW_H + 100), profile=profile) as first:
            tab, _ = self.open_game(browser=first)
            points = leave_page(tab, int(self.score_a_point(tab).split(": ")[1]))
            # The browser writes its storage to the profile a moment after a
            # page's write reaches it, and on quitting: once a tab of its own
            # sees the save, the quit below keeps it.
            reader = first.open(self.url + "README.txt")
            stored = reader.wait_for(
                f"(localStorage.getItem('{SAVE_ITEM}') || '').split('\\n')[1] >= {points}"
                f" && localStorage.getItem('{SAVE_ITEM}')", LINE_TIMEOUT_S)
        with cdp.Browser(window=(VIEW_W, VIEW_H + 100), profile=profile) as second:
            tab, _ = self.open_game(browser=second)
            loaded = tab.wait_for_console(LOADED_NO_KIDS, LINE_TIMEOUT_S)
            self.assertEqual(int(stored.split("\n")[1]), loaded_points(loaded))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    BUILD_DIR = sys.argv.pop(1)
    unittest.main(verbosity=2)
