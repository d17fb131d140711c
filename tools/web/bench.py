#!/usr/bin/env python3
"""The web game's figures beside the desktop game's, in one run on this
machine, every process pinned to the same cores (two by default: what a
small laptop gives a game), with no GPU:

- the endgame (100 kids at 6 upgrades, loaded from a prepared save) at
  960 x 540 and 1920 x 1080: frames a second, the time between frames
  (median and 99th percentile) and the CPU time spent, in headless Chromium
  and Firefox (the packed web build, served on 127.0.0.1, driven by
  tools/web/bench-page.mjs) and, for comparison, the desktop game in a
  real window under a private Xvfb (frames timed by their presents,
  tools/bench/present_probe.c);
- an idle page (a new game, nobody clicking) and a hidden tab: the CPU of
  all the browser's processes, as a share of one core;
- page load to the first frame drawn: from the start of the navigation to
  the end of the browser frame that ran the game's first pass, over fresh
  loads of the page (the first one alone, then the median);
- the download: what the browser fetches, plain and as a server sends it
  compressed (gzip -9).

    python3 tools/web/bench.py [--web BUILD_WEB] [--native BUILD] [--seconds S]
                               [--cores 0,1] [--browsers chromium,firefox]

BUILD_WEB is a packed web build (tools/web/build.sh, default build-web),
BUILD a desktop build (default build, from ./run; without one the desktop
row is left out). The browsers' frames are at most their display rate (60
a second headless), so there the CPU share tells the headroom. Every
process it starts is ended by its own id.
"""

import argparse
import glob
import gzip
import json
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

KIDS, UPGRADES = 100, 6          # the endgame
SIZES = [(960, 540), (1920, 1080)]
SETTLE_S = 3.0                   # the kids' first throws land before measuring
START_TIMEOUT_S = 30.0
STOP_TIMEOUT_S = 5.0
# Served files the browser fetches (tools/web/pack.sh).
SERVED = ["index.html", "pelterwick.js", "pelterwick.wasm", "pelterwick.data", "pelterwick-64.png"]
GOALS = {"idle": 0.10, "hidden": 0.01, "first_frame_ms": 1000, "compressed": 1.5e6, "fps": 59.0}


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


def start_server(folder):
    """python3 -m http.server on a free port of 127.0.0.1: (process, url)."""
    import re
    server = subprocess.Popen(
        [sys.executable, "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", folder],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    deadline = time.monotonic() + START_TIMEOUT_S
    while time.monotonic() < deadline:
        found = re.search(r"port (\d+)", server.stdout.readline())
        if found:
            return server, f"http://127.0.0.1:{found.group(1)}/"
        if server.poll() is not None:
            break
    stop(server)
    sys.exit("http.server did not start")


def web_figures(browser, url, seconds):
    """The figures of tools/web/bench-page.mjs in one browser."""
    done = subprocess.run(["node", os.path.join(HERE, "bench-page.mjs"), f"--browser={browser}", f"--url={url}",
                           f"--seconds={seconds}"], stdout=subprocess.PIPE, text=True, check=False)
    if done.returncode != 0:
        print(f"{browser}: the page's benchmark failed ({done.returncode})", file=sys.stderr)
        return None
    return json.loads(done.stdout.strip().splitlines()[-1])


def native_figures(build, seconds, scratch):
    """Frames a second, the time between presents and the CPU share of the
    desktop game in the endgame, at each size (its window resized by
    xdotool); nothing without a desktop build."""
    game_dir = os.path.join(build, "game")
    if not os.access(os.path.join(game_dir, "pelterwick"), os.X_OK):
        return None
    for tool in ("Xvfb", "cc", "xdotool"):
        if not shutil.which(tool):
            print(f"no {tool}: the desktop row is left out", file=sys.stderr)
            return None
    probe = os.path.join(scratch, "present_probe.so")
    subprocess.run(["cc", "-O2", "-shared", "-fPIC", os.path.join(ROOT, "tools", "bench", "present_probe.c"),
                    "-o", probe, "-ldl"], check=True)
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "2000x1200x24",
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
        x_env = dict(os.environ, DISPLAY=":" + display)
        x_env.pop("XAUTHORITY", None)
        window = subprocess.run(["xdotool", "search", "--sync", "--name", "Pelterwick"], env=x_env,
                                stdout=subprocess.PIPE, text=True, check=True).stdout.split()[0]
        figures = {}
        for width, height in SIZES:
            subprocess.run(["xdotool", "windowsize", window, str(width), str(height)], env=x_env, check=True)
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
            fps, median, p99 = frame_figures(stamps)
            figures[f"{width}x{height}"] = {"fps": fps, "medianMs": median, "p99Ms": p99, "cpu": share}
        return figures
    finally:
        if game:
            stop(game)
        stop(xvfb)


def row(what, f):
    if not f:
        return f"| {what} | - | - | - | - |"
    median = f"{f['medianMs']:.2f}" if f.get("medianMs") is not None else "-"
    p99 = f"{f['p99Ms']:.2f}" if f.get("p99Ms") is not None else "-"
    fps = f"{f['fps']:.1f}" if "fps" in f else "-"
    return f"| {what} | {fps} | {median} | {p99} | {f['cpu'] * 100:.1f}% |"


def met(ok):
    return "met" if ok else "NOT met"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--web", default=os.path.join(ROOT, "build-web"))
    parser.add_argument("--native", default=os.path.join(ROOT, "build"))
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--cores", default="0,1", help="the cores every process runs on (taskset)")
    parser.add_argument("--browsers", default="chromium,firefox")
    args = parser.parse_args()
    cores = {int(c) for c in args.cores.split(",")}
    os.sched_setaffinity(0, cores)  # inherited by everything started from here

    scratch = tempfile.mkdtemp(prefix="pelterwick-bench-")
    server = None
    web = {}
    try:
        folder = serve_zip(args.web, os.path.join(scratch, "site"))
        plain, compressed = download_sizes(folder)
        server, url = start_server(folder)
        for browser in args.browsers.split(","):
            web[browser] = web_figures(browser, url, args.seconds)
        native = native_figures(os.path.abspath(args.native), args.seconds, scratch)
    finally:
        if server:
            stop(server)
            server.stdout.close()
        shutil.rmtree(scratch, ignore_errors=True)

    print(f"Pelterwick: the web game beside the desktop game, every process on cores {args.cores} "
          f"({len(cores)} of {os.cpu_count()}), no GPU")
    print()
    for width, height in SIZES:
        size = f"{width}x{height}"
        print(f"| endgame: {KIDS} kids at {UPGRADES} upgrades, {width} x {height} | frames a second | "
              "between frames, median (ms) | p99 (ms) | CPU (share of one core) |")
        print("|---|---|---|---|---|")
        for browser, figures in web.items():
            if figures:
                print(row(f"{figures['browser']}, {figures['renderer']} renderer; all its processes",
                          figures["endgame"][size]))
        print(row("desktop game under Xvfb, its own renderer" if native else
                  f"desktop game: no build at {args.native} (./run makes one)", native and native[size]))
        print()
    for browser, figures in web.items():
        if not figures:
            print(f"{browser}: no figures")
            continue
        idle = figures["idle"]["cpu"]
        hidden = figures["hidden"]["cpu"]
        firsts = figures["firstFrameMs"]
        later = statistics.median(firsts[1:]) if len(firsts) > 1 else firsts[0]
        endgame_fps = min(figures["endgame"][f"{w}x{h}"]["fps"] for w, h in SIZES)
        print(f"{figures['browser']}: idle page {idle * 100:.1f}% of a core ({figures['idle']['fps']:.1f} frames a "
              f"second; goal at most {GOALS['idle'] * 100:.0f}%: {met(idle <= GOALS['idle'])}), hidden tab "
              f"{hidden * 100:.2f}% ({figures['hidden']['visibility']}; goal under {GOALS['hidden'] * 100:.0f}%: "
              f"{met(hidden < GOALS['hidden'])}); first frame {firsts[0]:.0f} ms the first time, median of the "
              f"next {len(firsts) - 1}: {later:.0f} ms (goal under {GOALS['first_frame_ms']} ms: "
              f"{met(max(firsts) < GOALS['first_frame_ms'])}); endgame at 60 frames a second: "
              f"{met(endgame_fps >= GOALS['fps'])}")
    print(f"download: {plain / 1e6:.2f} MB plain, {compressed / 1e6:.2f} MB gzip-compressed "
          f"(goal: under {GOALS['compressed'] / 1e6:.1f} MB compressed): {met(compressed < GOALS['compressed'])}")


if __name__ == "__main__":
    main()
