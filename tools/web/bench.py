#!/usr/bin/env python3
"""The web game's figures beside the desktop game's, in one run on this
machine:

- the endgame (100 kids at 6 upgrades, loaded from a prepared save) at
  960 x 540: frames a second, the time between frames (median and 99th
  percentile) and the CPU time spent, in headless Chromium (the packed web build, served on
  127.0.0.1, WebGL drawn by SwiftShader on the CPU) and, for comparison, the
  desktop game in a real window under a private Xvfb (frames timed by their
  presents, tools/bench/present_probe.c);
- page load to the first frame drawn: from the start of the navigation to
  the end of the browser frame that ran the game's first pass, over fresh
  loads of the page (the first one alone, then the median);
- the download: what the browser fetches, plain and as a server sends it
  compressed (gzip -9).

    python3 tools/web/bench.py [--web BUILD_WEB] [--native BUILD] [--seconds S]

BUILD_WEB is a packed web build (tools/web/build.sh, default build-web),
BUILD a desktop build (default build, from ./run; without one the desktop
row is left out). The browser's frames are at most its display rate (60 a
second headless), so there the CPU share tells the headroom. Every
process it starts is ended by its own id.
"""

import argparse
import glob
import gzip
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import cdp  # noqa: E402
from cdp_test import start_server  # noqa: E402

VIEW_W, VIEW_H = 960, 540       # the game's window at start, px
KIDS, UPGRADES = 100, 6          # the endgame
SAVE_PATH = "/home/web_user/.config/Pelterwick/save.dat"
SAVE_ITEM = "pelterwick-file:" + SAVE_PATH  # tools/web/pre.js mirrors it there
LOADS = 5                        # page loads timed to their first frame
SETTLE_S = 3.0                   # the kids' first throws land before measuring
START_TIMEOUT_S = 30.0
STOP_TIMEOUT_S = 5.0
# Served files the browser fetches (tools/web/pack.sh).
SERVED = ["index.html", "pelterwick.js", "pelterwick.wasm", "pelterwick.data", "pelterwick-64.png"]

# Put into the page before its own scripts: notes the end of every
# animation-frame callback (the game's passes run in them), and the end of
# the first one that runs after the game's main has returned. (The time
# spent inside a callback is no measure of the game's work: WebGL calls
# wait there for the browser's GPU process to keep its pace.)
FRAME_TIMER = """
(() => {
  const record = window.__pelterwickFrames = { ends: [], firstFrameMs: null };
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((stamp) => {
    callback(stamp);
    const ended = performance.now();
    record.ends.push(ended);
    if (record.firstFrameMs === null && window.Module && Module.calledRun) record.firstFrameMs = ended;
  });
})();
"""


def frame_figures(ends_ms):
    """Frames a second, and the median and p99 of the time between frames
    (ms), from the times the frames ended."""
    gaps = [b - a for a, b in zip(ends_ms, ends_ms[1:])]
    fps = len(gaps) / ((ends_ms[-1] - ends_ms[0]) / 1000.0)
    return fps, statistics.median(gaps), percentile(gaps, 0.99)


class CpuClock:
    """CPU time of a process and all its descendants from now on, as a
    share of one core (a browser's page, GPU and other processes are its
    children)."""

    def __init__(self, pid):
        self.pid = pid
        self.started = time.monotonic()
        self.ticks = self._ticks()

    def _ticks(self):
        parents, ticks = {}, {}
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            parents[int(entry)] = int(fields[1])
            ticks[int(entry)] = int(fields[11]) + int(fields[12])  # utime + stime
        total = 0
        for pid, tick in ticks.items():
            ancestor = pid
            while ancestor not in (self.pid, 0, 1) and ancestor in parents:
                ancestor = parents[ancestor]
            if ancestor == self.pid:
                total += tick
        return total

    def share(self):
        spent = (self._ticks() - self.ticks) / os.sysconf("SC_CLK_TCK")
        return spent / (time.monotonic() - self.started)


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=STOP_TIMEOUT_S)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def serve_zip(web_build, scratch):
    zips = glob.glob(os.path.join(web_build, "Pelterwick-*-web.zip"))
    if len(zips) != 1:
        sys.exit(f"expected one Pelterwick-*-web.zip in {web_build} (tools/web/build.sh): found {zips}")
    with zipfile.ZipFile(zips[0]) as z:
        z.extractall(scratch)
    (folder,) = glob.glob(os.path.join(scratch, "Pelterwick-*-web"))
    return folder


def download_sizes(folder):
    plain = compressed = 0
    for name in SERVED:
        with open(os.path.join(folder, name), "rb") as f:
            data = f.read()
        plain += len(data)
        compressed += len(gzip.compress(data, compresslevel=9))
    return plain, compressed


def open_timed_tab(browser, url):
    target = browser.http("/json/new?about:blank", method="PUT")
    tab = cdp.Tab(browser, target)
    browser.tabs.append(tab)
    tab.set_viewport(VIEW_W, VIEW_H)
    tab.send("Page.addScriptToEvaluateOnNewDocument", {"source": FRAME_TIMER})
    tab.navigate(url)
    tab.bring_to_front()
    return tab


def close_tab(browser, tab):
    tab.close()
    browser.tabs.remove(tab)


def web_figures(url, seconds):
    with cdp.Browser(window=(VIEW_W, VIEW_H + 100)) as browser:
        version = browser.version()
        # Load to first frame, a fresh start each time (no save: the game's
        # own first start).
        firsts = []
        for _ in range(LOADS):
            tab = open_timed_tab(browser, url)
            firsts.append(tab.wait_for("window.__pelterwickFrames.firstFrameMs", timeout=START_TIMEOUT_S))
            close_tab(browser, tab)
        # The endgame from a prepared save, put into the site's storage by a
        # page of the site where no game runs.
        tab = browser.open(url + "README.txt")
        tab.wait_for("document.readyState === 'complete'")
        tab.evaluate(f"localStorage.setItem('{SAVE_ITEM}', 'PELTERWICK_SAVE_1\\n0\\n{KIDS}\\n{UPGRADES}\\n'); 1")
        close_tab(browser, tab)
        tab = open_timed_tab(browser, url)
        tab.wait_for_console(rf"^Save loaded! Points: \d+, helpers: {KIDS}, speed upgrades: {UPGRADES}$",
                             START_TIMEOUT_S)
        tab.poll(SETTLE_S)
        start = tab.evaluate("window.__pelterwickFrames.ends.length")
        cpu = CpuClock(browser.process.pid)
        tab.poll(seconds)
        share = cpu.share()
        ends = tab.evaluate(f"window.__pelterwickFrames.ends.slice({start})")
        if len(ends) < 2:
            sys.exit("the page drew no frames in the endgame")
        return version, firsts, frame_figures(ends) + (share,)


def native_figures(build, seconds, scratch):
    """Frames a second and the time between presents of the desktop game
    in the endgame; nothing without a desktop build."""
    game_dir = os.path.join(build, "game")
    if not os.access(os.path.join(game_dir, "pelterwick"), os.X_OK):
        return None
    for tool in ("Xvfb", "cc"):
        if not shutil.which(tool):
            print(f"no {tool}: the desktop row is left out", file=sys.stderr)
            return None
    probe = os.path.join(scratch, "present_probe.so")
    subprocess.run(["cc", "-O2", "-shared", "-fPIC", os.path.join(ROOT, "tools", "bench", "present_probe.c"),
                    "-o", probe, "-ldl"], check=True)
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x800x24",
                             "-nolisten", "tcp", "-noreset"], pass_fds=(write_fd,),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    game = None
    try:
        with os.fdopen(read_fd) as display_pipe:
            display = display_pipe.readline().strip()
        if not display.isdigit():
            sys.exit("Xvfb did not start")
        home = os.path.join(scratch, "home")
        os.makedirs(os.path.join(home, ".config", "Pelterwick"))
        with open(os.path.join(home, ".config", "Pelterwick", "save.dat"), "w") as f:
            f.write(f"PELTERWICK_SAVE_1\n0\n{KIDS}\n{UPGRADES}\n")
        log = os.path.join(scratch, "presents")
        env = dict(os.environ, HOME=home, XDG_CACHE_HOME=os.path.join(home, ".cache"), DISPLAY=":" + display,
                   SDL_VIDEO_DRIVER="x11", PRESENT_PROBE_LOG=log, LD_PRELOAD=probe)
        env.pop("XAUTHORITY", None)
        game = subprocess.Popen(["./pelterwick"], cwd=game_dir, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + START_TIMEOUT_S
        while not (os.path.exists(log) and os.path.getsize(log) > 0):
            if game.poll() is not None or time.monotonic() > deadline:
                sys.exit("the desktop game showed no frame")
            time.sleep(0.05)
        time.sleep(SETTLE_S)
        with open(log) as f:
            start = len(f.read().split())
        cpu = CpuClock(game.pid)
        time.sleep(seconds)
        share = cpu.share()
        with open(log) as f:
            stamps = [int(v) / 1e6 for v in f.read().split()[start:]]
        if len(stamps) < 2:
            sys.exit("the desktop game drew no frames in the endgame")
        return frame_figures(stamps) + (share,)
    finally:
        if game:
            stop(game)
        stop(xvfb)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--web", default=os.path.join(ROOT, "build-web"))
    parser.add_argument("--native", default=os.path.join(ROOT, "build"))
    parser.add_argument("--seconds", type=float, default=10.0)
    args = parser.parse_args()

    scratch = tempfile.mkdtemp(prefix="pelterwick-bench-")
    server = None
    try:
        folder = serve_zip(args.web, os.path.join(scratch, "site"))
        plain, compressed = download_sizes(folder)
        server, url = start_server(folder)
        version, firsts, web = web_figures(url, args.seconds)
        native = native_figures(os.path.abspath(args.native), args.seconds, scratch)
    finally:
        if server:
            stop(server)
            server.stdout.close()
        shutil.rmtree(scratch, ignore_errors=True)

    print(f"Pelterwick in the browser: {version} headless (WebGL on SwiftShader), {os.cpu_count()} cores")
    print()
    print(f"| endgame: {KIDS} kids at {UPGRADES} upgrades, {VIEW_W} x {VIEW_H} | frames a second | "
          "between frames, median (ms) | p99 (ms) | CPU (share of one core) |")
    print("|---|---|---|---|---|")
    cells = lambda f: f"{f[0]:.1f} | {f[1]:.2f} | {f[2]:.2f} | {f[3] * 100:.0f}%"
    print("| web page, opengles2 on WebGL (SwiftShader); at most the browser's 60 frames a second; "
          f"CPU of all the browser's processes | {cells(web)} |")
    if native:
        print("| desktop game under Xvfb, its own renderer; 8 ms pause after each frame; "
              f"CPU of the game's process | {cells(native)} |")
    else:
        print(f"| desktop game: no build at {args.native} (./run makes one) | - | - | - | - |")
    print()
    later = statistics.median(firsts[1:]) if len(firsts) > 1 else firsts[0]
    print(f"page load to first frame: {firsts[0]:.0f} ms the first time, median of the next "
          f"{len(firsts) - 1}: {later:.0f} ms (goal: under 2000 ms): {'met' if max(firsts) < 2000 else 'NOT met'}")
    print(f"download: {plain / 1e6:.2f} MB plain, {compressed / 1e6:.2f} MB gzip-compressed "
          f"(goal: under 3 MB compressed): {'met' if compressed < 3e6 else 'NOT met'}")


if __name__ == "__main__":
    main()
