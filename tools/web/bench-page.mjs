// The web game's figures in one browser, for tools/web/bench.py (which
// runs it beside the desktop game on the same cores and prints the table):
// page load to the first frame, the endgame (100 kids at 6 upgrades) at
// 960 x 540 and 1920 x 1080, an idle page and a hidden tab, each measured
// for some seconds: frames a second, the time between frames (median, 99th
// percentile), and the CPU time of all the browser's processes as a share
// of one core. Prints one JSON object.
//
//   node tools/web/bench-page.mjs --browser=NAME --url=URL [--seconds=S]

import fs from 'node:fs';

import { browserFromArguments, closeAll, launch, sleep } from './browser.mjs';

const option = (name, fallback) => {
  const given = process.argv.find((arg) => arg.startsWith(`--${name}=`));
  return given ? given.slice(name.length + 3) : fallback;
};
const NAME = browserFromArguments();
const URL = option('url');
const SECONDS = Number(option('seconds', '10'));
const LOADS = 5;             // page loads timed to their first frame
const SETTLE_MS = 3000;      // the kids' first throws land before measuring
const START_TIMEOUT_MS = 60000;
const KIDS = 100;
const UPGRADES = 6;
const SAVE_ITEM = 'pelterwick-file:/home/web_user/.config/Pelterwick/save.dat';
const SIZES = [[960, 540], [1920, 1080]];

// Put into the page before its own scripts: the end of every animation
// frame, and of the first one after the game's main has run.
const FRAME_TIMER = () => {
  const record = { ends: [], firstFrameMs: null };
  window.pelterwickFrames = record;
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((stamp) => {
    callback(stamp);
    const ended = performance.now();
    record.ends.push(ended);
    if (record.firstFrameMs === null && window.Module && window.Module.calledRun) record.firstFrameMs = ended;
  });
};

// CPU time (utime + stime, in clock ticks) of a process and all its
// descendants.
const TICKS_PER_S = 100;  // USER_HZ on Linux
function treeTicks(root) {
  const parents = new Map();
  const ticks = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(entry), Number(fields[1]));
      ticks.set(Number(entry), Number(fields[11]) + Number(fields[12]));
    } catch {
      // gone meanwhile
    }
  }
  let total = 0;
  for (const [pid, tick] of ticks) {
    let up = pid;
    while (up !== root && up > 1 && parents.has(up)) up = parents.get(up);
    if (up === root) total += tick;
  }
  return total;
}

async function cpuShareOver(pid, ms) {
  const ticks = treeTicks(pid);
  const started = Date.now();
  await sleep(ms);
  return (treeTicks(pid) - ticks) / TICKS_PER_S / ((Date.now() - started) / 1000);
}

function percentile(values, share) {
  const ordered = [...values].sort((a, b) => a - b);
  return ordered[Math.min(ordered.length - 1, Math.floor(share * ordered.length))];
}

function frameFigures(ends) {
  const gaps = ends.slice(1).map((end, i) => end - ends[i]);
  if (!gaps.length) return { fps: 0, medianMs: null, p99Ms: null };
  return {
    fps: gaps.length / ((ends[ends.length - 1] - ends[0]) / 1000),
    medianMs: percentile(gaps, 0.5),
    p99Ms: percentile(gaps, 0.99),
  };
}

async function openTimed(browser, width, height) {
  const tab = await browser.newTab();
  await tab.setView(width, height);
  await tab.page.evaluateOnNewDocument(FRAME_TIMER);
  await tab.goto(URL);
  await tab.bringToFront();
  await tab.waitFor(() => window.pelterwickFrames.firstFrameMs !== null, START_TIMEOUT_MS);
  return tab;
}

async function measureFrames(browser, tab) {
  const start = await tab.evaluate(() => window.pelterwickFrames.ends.length);
  const cpu = await cpuShareOver(browser.pid, SECONDS * 1000);
  const ends = await tab.evaluate((from) => window.pelterwickFrames.ends.slice(from), start);
  return { ...frameFigures(ends), cpu };
}

async function putSave(browser, text) {
  const tab = await browser.newTab(URL + 'README.txt');
  await tab.evaluate(([item, value]) => localStorage.setItem(item, value), [SAVE_ITEM, text]);
  await tab.close();
}

async function main() {
  const browser = await launch(NAME);
  try {
    const result = { browser: `${NAME} ${await browser.version()}` };
    // Load to first frame, a fresh start each time (no save).
    result.firstFrameMs = [];
    for (let i = 0; i < LOADS; i++) {
      const tab = await openTimed(browser, ...SIZES[0]);
      result.firstFrameMs.push(await tab.evaluate(() => window.pelterwickFrames.firstFrameMs));
      result.renderer = await tab.evaluate(() => window.Module.pelterwickRenderer || 'opengles2');
      await tab.close();
    }
    // The idle page: a new game, nobody clicks; then hidden behind another tab.
    {
      const tab = await openTimed(browser, ...SIZES[0]);
      await sleep(SETTLE_MS);
      result.idle = await measureFrames(browser, tab);
      const other = await browser.newTab('about:blank');
      await other.bringToFront();
      await sleep(SETTLE_MS);
      result.hidden = { cpu: await cpuShareOver(browser.pid, SECONDS * 1000),
        visibility: await tab.evaluate(() => document.visibilityState) };
      await other.close();
      await tab.close();
    }
    // The endgame at both sizes.
    await putSave(browser, `PELTERWICK_SAVE_1\n0\n${KIDS}\n${UPGRADES}\n`);
    result.endgame = {};
    const tab = await openTimed(browser, ...SIZES[0]);
    for (const [width, height] of SIZES) {
      await tab.setView(width, height);
      await sleep(SETTLE_MS);
      result.endgame[`${width}x${height}`] = await measureFrames(browser, tab);
    }
    await tab.close();
    process.stdout.write(JSON.stringify(result) + '\n');
  } finally {
    await browser.close();
    await closeAll();
  }
}

await main();
