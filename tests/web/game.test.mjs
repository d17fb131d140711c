// The web game as a player gets it: the zip that tools/web/pack.sh made,
// unpacked into a fresh folder, served by `python3 -m http.server` on
// 127.0.0.1 and played in headless Chromium or Firefox through
// tools/web/browser.mjs:
// - the page loads without an exception and draws; the canvas follows the
//   page's size; its pixels are the page's CSS size times the device pixel
//   ratio from the first frame on, at ratios 1 to 3, through resizes, zoom
//   and moves to a screen of another ratio, the text drawn at the screen's
//   resolution and clicks and taps at their logical place;
// - its HUD text has the desktop game's width to the pixel, and its first
//   frame is the desktop game's to the pixel;
// - SAVE saves and a reload loads what was saved, a point scored just
//   before the reload included; a click on Bob scores; SHOP opens its panel;
// - a second tab is refused, and starts by itself once the first is gone;
//   a page without Web Locks says it runs unlocked;
// - storage: a save the browser's storage refuses is reported and the game
//   plays on; leaving the page saves; a save outlasts a restart of the
//   browser; blocked site data, items the page did not write, a 3 MB
//   unreadable save and a private window each end with the game playing
//   and saving, and the page says when saves last for this run only (a
//   private window: Firefox only);
// - the renderer: SDL's software one where WebGL is drawn on the CPU or
//   missing, the one ?renderer= names otherwise;
// - the idle page spends its frames in no busy wait;
// - while it loads, the page shows the download's progress.
//
//   node tests/web/game.test.mjs --browser=chromium|firefox --build=BUILD_WEB
//        [--desktop-frame=pelterwick_desktop_frame --game-dir=BUILD/game]
//
// The HUD's text and the first frame are held against the desktop's only
// with a desktop build named; the private window is Firefox's case alone.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, afterEach, before, beforeEach, describe, it } from 'node:test';

import {
  Png, WaitError, browserFromArguments, closeAll, launch, sameColour, serve, serveSlowly, sleep, waitUntil,
} from '../../tools/web/browser.mjs';

const NAME = browserFromArguments();
const option = (name) => {
  const given = process.argv.find((arg) => arg.startsWith(`--${name}=`));
  return given ? given.slice(name.length + 3) : '';
};
const BUILD_DIR = option('build');
const DESKTOP_FRAME = option('desktop-frame');
const GAME_DIR = option('game-dir');
if (!BUILD_DIR) {
  console.error('usage: node tests/web/game.test.mjs --browser=NAME --build=BUILD_WEB');
  process.exit(2);
}

const VIEW = { width: 960, height: 540 };  // the game's window size at start, CSS px
// Deadlines, in ms, generous for a busy 2-core machine, where the browser
// draws on the CPU: waits end as soon as their condition holds.
const START_TIMEOUT_MS = 30000;
const LINE_TIMEOUT_MS = 15000;
const SCORE_TIMEOUT_MS = 30000;  // clicks on Bob's path until he walks into one
const TEST_TIMEOUT_MS = 180000;
// Where the game keeps slot 1 inside the page, and the storage item that
// mirrors it (tools/web/pre.js).
const SAVE_FOLDER = '/home/web_user/.config/Pelterwick';
const SAVE_PATH = `${SAVE_FOLDER}/save.dat`;
const FILE_KEY = 'pelterwick-file:';
const SAVE_ITEM = FILE_KEY + SAVE_PATH;
// The top buttons at 960 x 540: SAVE (530, 12, 100, 44), SHOP (810, 12, 135, 44).
const SAVE_BUTTON = [580, 34];
const SHOP_BUTTON = [877, 34];
// HIRE KID's left edge in the open shop, drawn in the buttons' outline colour.
const HIRE_KID_EDGE = [330, 237];
const OUTLINE = [240, 125, 155];
const WHITE = [255, 255, 255];
// A point on Bob's body for part of each of his walks across (see
// tests/e2e/throwing.sh): clicked every CLICK_GAP_MS until a point comes in.
const BOB_HIT = [636, 340];
const CLICK_GAP_MS = 100;
// The HUD's three lines at a scale of 1: where each one's text lies.
const HUD_AREA = { left: 0, top: 0, right: 420, bottom: 110 };
// The load of a game without kids, any points.
const LOADED_NO_KIDS = /^Save loaded! Points: \d+, helpers: 0, speed upgrades: 0$/;
const SAVED = /^Saved slot 1!$/;
const RUN_ONLY = /^Storage: saves are kept for this run only: /;
// An idle page's frames: calls of the clock per frame, and the share of
// the time spent in the frames' callbacks, below which no wait spins.
const IDLE_S = 5;
const MOST_CLOCK_CALLS_PER_FRAME = 50;
const MOST_SPIN_SHARE = 0.05;  // of the profile's samples in the clock

// An idle page puts less than this share of its canvas's pixels into it a
// frame, on average: only what changed (Bob's walk), never the whole.
const MOST_IDLE_SHARE_PUT = 0.25;

// Put into every page before its own scripts: the canvas's pixel size after
// each animation frame in which the game has run, the clock's calls, the
// time spent in each frame's callbacks, the pixels put into a 2D canvas,
// and a copy of the first frame the game gave the canvas (RGBA).
const FRAME_RECORDER = () => {
  const record = { sizes: [], clockCalls: 0, callbackMs: 0, frames: 0, pixelsPut: 0, firstFrame: null };
  window.pelterwickRecord = record;
  const now = performance.now.bind(performance);
  performance.now = () => {
    record.clockCalls++;
    return now();
  };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (image, x, y, ...dirty) {
    record.pixelsPut += dirty.length === 4 ? Math.max(0, dirty[2]) * Math.max(0, dirty[3]) : image.width * image.height;
    return put.call(this, image, x, y, ...dirty);
  };
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((stamp) => {
    const started = now();
    callback(stamp);
    record.callbackMs += now() - started;
    record.frames++;
    const canvas = document.getElementById('canvas');
    if (canvas && window.Module && window.Module.calledRun) {
      record.sizes.push([canvas.width, canvas.height]);
      const at = record.firstFrame ? 0 : window.Module._pelterwick_shown_pixels();
      if (at) record.firstFrame = HEAPU8.slice(at, at + canvas.width * canvas.height * 4);
    }
  });
};

// Run in the page: the first frame the game gave the canvas, base64.
const FIRST_FRAME = () => {
  const frame = window.pelterwickRecord.firstFrame;
  if (!frame) return '';
  let text = '';
  for (let i = 0; i < frame.length; i += 0x8000) text += String.fromCharCode(...frame.subarray(i, i + 0x8000));
  return btoa(text);
};

// Run in the page: how many bytes of the canvas's pixels differ from the
// frame the game last gave it (its copy in the page's memory), or why none
// can be compared.
const CANVAS_DIFFERENCE = () => {
  const canvas = Module.canvas;
  const at = Module._pelterwick_shown_pixels();
  if (!at) return 'the game gave the canvas nothing';
  const shown = HEAPU8.subarray(at, at + canvas.width * canvas.height * 4);
  const drawn = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  let differ = 0;
  for (let i = 0; i < drawn.length; i++) if (drawn[i] !== shown[i]) differ++;
  return differ;
};

const isPink = ([r, g, b]) => r > g + 60 && r > b + 40;
const isInk = ([r, g, b]) => 765 - r - g - b > 150;  // clearly not the white background

// Whether the screenshot shows the game's first frame at this ratio: the
// white background above Bob and the pink HUD text top left.
function firstFrameDrawn(shot, ratio = 1) {
  if (!sameColour(shot.pixel(480 * ratio, 110 * ratio), WHITE)) return false;
  for (let y = 12 * ratio; y < 32 * ratio; y++) {
    for (let x = 15 * ratio; x < 200 * ratio; x++) if (isPink(shot.pixel(x, y))) return true;
  }
  return false;
}

// The rows and columns of the HUD's text lines in a frame at this ratio:
// one { top, bottom, left, right } per line, in the image's pixels, from
// the clearly inked pixels of the HUD's area.
function hudLines(shot, ratio = 1) {
  const rows = [];
  for (let y = HUD_AREA.top * ratio; y < HUD_AREA.bottom * ratio; y++) {
    let left = -1;
    let right = -1;
    for (let x = HUD_AREA.left * ratio; x < HUD_AREA.right * ratio; x++) {
      if (!isInk(shot.pixel(x, y))) continue;
      if (left < 0) left = x;
      right = x;
    }
    rows.push(left < 0 ? null : { y, left, right });
  }
  const lines = [];
  for (const row of rows) {
    const last = lines[lines.length - 1];
    if (!row) {
      if (last) last.open = false;
      continue;
    }
    if (last && last.open) {
      last.bottom = row.y;
      last.left = Math.min(last.left, row.left);
      last.right = Math.max(last.right, row.right);
    } else {
      lines.push({ top: row.y, bottom: row.y, left: row.left, right: row.right, open: true });
    }
  }
  return lines.map(({ top, bottom, left, right }) => ({ top, bottom, left, right }));
}

// The top line's pink text: its height and width in the image's pixels.
function pinkTextBox(shot, ratio) {
  let top = Infinity;
  let bottom = -1;
  let left = Infinity;
  let right = -1;
  for (let y = 5 * ratio; y < 40 * ratio; y++) {
    for (let x = 5 * ratio; x < 300 * ratio; x++) {
      if (!isPink(shot.pixel(x, y))) continue;
      top = Math.min(top, y);
      bottom = Math.max(bottom, y);
      left = Math.min(left, x);
      right = Math.max(right, x);
    }
  }
  return { height: bottom - top + 1, width: right - left + 1 };
}

function colourNear(shot, [x, y], colour, ratio = 1, reach = 2) {
  for (let dy = -reach; dy <= reach; dy++) {
    for (let dx = -reach; dx <= reach; dx++) {
      if (sameColour(shot.pixel(Math.round(x * ratio) + dx, Math.round(y * ratio) + dy), colour)) return true;
    }
  }
  return false;
}

const loadedPoints = (line) => Number(/^Save loaded! Points: (\d+),/.exec(line)[1]);

// The total of the last "Tomato Points: " line among console lines.
function lastPoints(tab, fallback) {
  const totals = tab.texts().map((text) => /^Tomato Points: (\d+)$/.exec(text)).filter(Boolean);
  return totals.length ? Number(totals[totals.length - 1][1]) : fallback;
}

// The site's storage full to the last byte.
function fillStorage() {
  let i = 0;
  for (let size = 1 << 20; size >= 1; size >>= 2) {
    const text = 'x'.repeat(size);
    try {
      for (;;) localStorage.setItem('filler' + i++, text);
    } catch {
      // full at this size: smaller ones next
    }
  }
}

function freeStorage() {
  Object.keys(localStorage).filter((k) => k.startsWith('filler')).forEach((k) => localStorage.removeItem(k));
}

// Every item of the site's storage under the page's prefix: key -> value.
function storedFiles(prefix) {
  const found = {};
  for (let i = 0; i < localStorage.length; i++) {
    const key = localStorage.key(i);
    if (key.startsWith(prefix)) found[key] = localStorage.getItem(key);
  }
  return found;
}

describe(`the web game in ${NAME}`, { timeout: TEST_TIMEOUT_MS * 40 }, () => {
  let site;
  let folder;
  let server;
  let browser;

  before(async () => {
    const zips = fs.readdirSync(BUILD_DIR).filter((name) => /^Pelterwick-.*-web\.zip$/.test(name));
    assert.equal(zips.length, 1, `one Pelterwick-*-web.zip in ${BUILD_DIR}`);
    site = fs.mkdtempSync(path.join(os.tmpdir(), 'pelterwick-site-'));
    execFileSync('python3', ['-m', 'zipfile', '-e', path.join(BUILD_DIR, zips[0]), site]);
    folder = path.join(site, fs.readdirSync(site).find((name) => /^Pelterwick-.*-web$/.test(name)));
    server = await serve(folder);
  });
  after(async () => {
    await closeAll();
    await server.close();
    fs.rmSync(site, { recursive: true, force: true });
  });
  beforeEach(async () => { browser = await launch(NAME); });
  afterEach(async () => { await browser.close(); });

  // A tab showing the game's first frame, with the frame recorder in it:
  // at url (the game's by default), width x height CSS px at ratio, in the
  // given browser (this test's by default) and context.
  async function openGame({ url = server.url, view = VIEW, ratio = 1, touch = false, into = browser, context } = {}) {
    const tab = await into.newTab(undefined, context);
    await tab.setView(view.width, view.height, ratio, touch);
    await tab.page.evaluateOnNewDocument(FRAME_RECORDER);
    const started = Date.now();
    await tab.goto(url);
    await waitForFrame(tab, ratio);
    return { tab, ms: Date.now() - started };
  }

  async function waitForFrame(tab, ratio = 1) {
    await waitUntil(async () => {
      if (tab.exceptions.length) throw new Error(`thrown: ${tab.exceptions}`);
      return firstFrameDrawn(await tab.screenshot(), ratio);
    }, START_TIMEOUT_MS, 'the first frame', () => tab.printed());
  }

  // Slot 1 as a game of these counters left it, and any other items, put
  // into the site's storage from a page of the site where no game runs.
  async function prepareStorage(items, into = browser) {
    const tab = await into.newTab(server.url + 'README.txt');
    await tab.evaluate((entries) => {
      for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
    }, items);
    await tab.close();
  }
  const saveText = (points, kids = 0, upgrades = 0) => `PELTERWICK_SAVE_1\n${points}\n${kids}\n${upgrades}\n`;

  // Clicks across Bob's path until a point comes in; its line.
  async function scoreAPoint(tab) {
    const deadline = Date.now() + SCORE_TIMEOUT_MS;
    const start = tab.console.length;
    while (Date.now() < deadline) {
      await tab.click(...BOB_HIT);
      try {
        return await tab.waitForConsole(/^Tomato Points: \d+$/, CLICK_GAP_MS, start);
      } catch (error) {
        if (!(error instanceof WaitError)) throw error;
      }
    }
    assert.fail(`no point within ${SCORE_TIMEOUT_MS} ms of clicks at ${BOB_HIT}${tab.printed()}`);
  }

  async function clickSaveAndWait(tab) {
    const start = tab.console.length;
    await tab.click(...SAVE_BUTTON);
    await tab.waitForConsole(SAVED, LINE_TIMEOUT_MS, start);
    return tab.console.slice(start);
  }

  // Takes the tab away from the game (its pagehide comes, and no point
  // after it); the last total the game printed (points if none).
  async function leavePage(tab, points) {
    await tab.goto('about:blank');
    return lastPoints(tab, points);
  }

  const errorLines = (lines) => lines.filter(([type]) => type === 'error').map(([, text]) => text);

  it('loads, draws and follows the page\'s size', { timeout: TEST_TIMEOUT_MS }, async () => {
    const { tab, ms } = await openGame();
    console.error(`  open to first frame: ${ms} ms`);
    assert.deepEqual(tab.exceptions, []);
    assert.deepEqual(errorLines(tab.console), []);
    assert.deepEqual(await tab.evaluate(() => [Module.canvas.width, Module.canvas.height]), [VIEW.width, VIEW.height]);
    assert.equal(await tab.evaluate(() => document.title), 'Pelterwick');
    assert.deepEqual(await tab.evaluate(() => fetch(document.querySelector('link[rel=icon]').href)
      .then((r) => [r.status, r.headers.get('content-type')])), [200, 'image/png']);
    for (const [width, height] of [[700, 500], [1200, 800]]) {
      await tab.setView(width, height);
      await tab.waitFor(([w, h]) => Module.canvas.width === w && Module.canvas.height === h, LINE_TIMEOUT_MS,
        [width, height]);
      // The resize cleared the canvas: the whole frame is put again, the
      // HUD that did not change with it.
      await waitForFrame(tab);
    }
    assert.deepEqual(tab.exceptions, []);
  });

  // The next frame the game plays in the tab, and the one after it: the
  // canvas then holds what the game gave it since any change of size.
  async function twoFramesLater(tab) {
    const frames = await tab.evaluate(() => window.pelterwickRecord.frames);
    await tab.waitFor((seen) => window.pelterwickRecord.frames >= seen + 2, LINE_TIMEOUT_MS, frames);
  }

  it('gives its canvas only what changed, and the canvas shows every frame as drawn', { timeout: TEST_TIMEOUT_MS }, async () => {
    const { tab } = await openGame();
    assert.equal(await tab.evaluate(() => Module.pelterwickRenderer), 'software');
    await sleep(1000);
    const before = await tab.evaluate(() => ({ ...window.pelterwickRecord, sizes: null }));
    await sleep(IDLE_S * 1000);
    const after = await tab.evaluate(() => ({ ...window.pelterwickRecord, sizes: null }));
    const canvasPixels = VIEW.width * VIEW.height;
    const share = (after.pixelsPut - before.pixelsPut) / (after.frames - before.frames) / canvasPixels;
    console.error(`  idle ${IDLE_S} s: ${(share * 100).toFixed(1)}% of the canvas put a frame`);
    assert.ok(share < MOST_IDLE_SHARE_PUT, `${(share * 100).toFixed(1)}% of the canvas a frame`);
    assert.equal(await tab.evaluate(CANVAS_DIFFERENCE), 0, 'the canvas after idle frames');
    // Through a click that opens the shop, a resize and another ratio (each
    // clearing the canvas) the canvas still shows the frames as drawn.
    await tab.click(...SHOP_BUTTON);
    await waitUntil(async () => colourNear(await tab.screenshot(), HIRE_KID_EDGE, OUTLINE),
      LINE_TIMEOUT_MS, 'HIRE KID\'s edge after a click on SHOP', () => tab.printed());
    assert.equal(await tab.evaluate(CANVAS_DIFFERENCE), 0, 'the canvas with the shop open');
    for (const [width, height, ratio] of [[800, 450, 1], [800, 450, 2], [960, 540, 1.5]]) {
      await tab.setView(width, height, ratio);
      await tab.waitFor(([w, h]) => Module.canvas.width === w && Module.canvas.height === h, LINE_TIMEOUT_MS,
        [Math.round(width * ratio), Math.round(height * ratio)]);
      await twoFramesLater(tab);
      assert.equal(await tab.evaluate(CANVAS_DIFFERENCE), 0, `the canvas at ${width} x ${height}, ratio ${ratio}`);
    }
    // Its size set again, even to the same, clears a canvas.
    await tab.evaluate(() => { Module.canvas.width = Module.canvas.width; });
    await twoFramesLater(tab);
    assert.equal(await tab.evaluate(CANVAS_DIFFERENCE), 0, 'the canvas after its size was set again');
    assert.deepEqual(tab.exceptions, []);
  });

  for (const ratio of [1, 2, 3]) {
    it(`has the screen's pixels from the first frame at a ratio of ${ratio}, and a tap opens the shop`,
      { timeout: TEST_TIMEOUT_MS }, async () => {
        const { tab } = await openGame({ ratio, touch: true });
        const sizes = await tab.evaluate(() => window.pelterwickRecord.sizes);
        assert.deepEqual(sizes[0], [VIEW.width * ratio, VIEW.height * ratio], 'the first frame\'s canvas');
        assert.ok(sizes.every(([w, h]) => w === VIEW.width * ratio && h === VIEW.height * ratio), `${sizes}`);
        // The text is drawn at the screen's resolution: ratio times as tall
        // and as wide as at a ratio of 1 (a rounded pixel either way), not
        // a picture of another size stretched to fit. The game at a ratio of
        // 1 plays in a browser of its own: this one's lock is taken.
        const other = await launch(NAME);
        let atOne;
        try {
          atOne = pinkTextBox(await (await openGame({ ratio: 1, into: other })).tab.screenshot(), 1);
        } finally {
          await other.close();
        }
        const here = pinkTextBox(await tab.screenshot(), ratio);
        assert.ok(Math.abs(here.height - ratio * atOne.height) <= ratio, `height ${here.height} at ${ratio}, ${atOne.height} at 1`);
        assert.ok(Math.abs(here.width - ratio * atOne.width) <= 2 * ratio, `width ${here.width} at ${ratio}, ${atOne.width} at 1`);
        assert.ok(!colourNear(await tab.screenshot(), HIRE_KID_EDGE, OUTLINE, ratio), 'the shop is closed');
        await tab.tap(...SHOP_BUTTON);
        await waitUntil(async () => colourNear(await tab.screenshot(), HIRE_KID_EDGE, OUTLINE, ratio),
          LINE_TIMEOUT_MS, 'HIRE KID\'s edge after a tap on SHOP', () => tab.printed());
        assert.deepEqual(tab.exceptions, []);
      });
  }

  // A laptop's page at 2 (a 1440 x 900 window) and a phone's at 3: the
  // first frame's canvas is the page's CSS size times the ratio, whatever
  // size the game starts at elsewhere, its text drawn as in the same page at 1.
  for (const [view, ratio] of [[{ width: 1440, height: 813 }, 2], [{ width: 390, height: 844 }, 3]]) {
    it(`has the screen's pixels from the first frame in a ${view.width} x ${view.height} page at a ratio of ${ratio}`,
      { timeout: TEST_TIMEOUT_MS }, async () => {
        const { tab } = await openGame({ view, ratio });
        const sizes = await tab.evaluate(() => window.pelterwickRecord.sizes);
        assert.deepEqual(sizes[0], [view.width * ratio, view.height * ratio], 'the first frame\'s canvas');
        assert.ok(sizes.every(([w, h]) => w === view.width * ratio && h === view.height * ratio), `${sizes}`);
        const other = await launch(NAME);
        let atOne;
        try {
          atOne = pinkTextBox(await (await openGame({ view, ratio: 1, into: other })).tab.screenshot(), 1);
        } finally {
          await other.close();
        }
        const here = pinkTextBox(await tab.screenshot(), ratio);
        assert.ok(Math.abs(here.height - ratio * atOne.height) <= ratio, `height ${here.height} at ${ratio}, ${atOne.height} at 1`);
        assert.ok(Math.abs(here.width - ratio * atOne.width) <= 2 * ratio, `width ${here.width} at ${ratio}, ${atOne.width} at 1`);
        assert.deepEqual(tab.exceptions, []);
      });
  }

  it('keeps the screen\'s pixels through other ratios, zoom and a phone\'s page', { timeout: TEST_TIMEOUT_MS }, async () => {
    const { tab } = await openGame();
    const followed = (width, height, ratio) => tab.waitFor(([w, h]) => Module.canvas.width === w && Module.canvas.height === h,
      LINE_TIMEOUT_MS, [Math.round(width * ratio), Math.round(height * ratio)]);
    // A move to screens of other ratios, the page's size unchanged.
    for (const ratio of [1.25, 1.5, 2, 1]) {
      await tab.setView(VIEW.width, VIEW.height, ratio);
      await followed(VIEW.width, VIEW.height, ratio);
    }
    // Zoom to 150%: the page has two thirds of the CSS pixels, each 1.5
    // device pixels; a click lands on SHOP at its place in the page.
    const zoomed = { width: 640, height: 360 };
    await tab.setView(zoomed.width, zoomed.height, 1.5);
    await followed(zoomed.width, zoomed.height, 1.5);
    await tab.click(zoomed.width - 150 + 67, SHOP_BUTTON[1]);
    await waitUntil(async () => colourNear(await tab.screenshot(), [zoomed.width / 2 - 150, zoomed.height / 2 - 115 + 53 + 19], OUTLINE, 1.5),
      LINE_TIMEOUT_MS, 'the shop after a click at SHOP\'s place when zoomed', () => tab.printed());
    // A phone upright: the canvas is the page, nothing more.
    await tab.setView(390, 844, 3);
    await followed(390, 844, 3);
    assert.deepEqual(await tab.evaluate(() => {
      const box = Module.canvas.getBoundingClientRect();
      return [box.left, box.top, box.width, box.height, document.documentElement.scrollWidth,
        document.documentElement.scrollHeight];
    }), [0, 0, 390, 844, 390, 844]);
    assert.deepEqual(tab.exceptions, []);
  });

  // With a desktop build named (./test names it).
  if (DESKTOP_FRAME && GAME_DIR) it('draws its HUD text the desktop\'s width to the pixel', { timeout: TEST_TIMEOUT_MS }, async () => {
    const desktopPng = path.join(site, 'desktop-frame.png');
    execFileSync(path.resolve(DESKTOP_FRAME), [desktopPng], { cwd: GAME_DIR });
    const desktop = hudLines(new Png(fs.readFileSync(desktopPng)));
    const { tab } = await openGame();
    const page = hudLines(await tab.screenshot());
    assert.equal(desktop.length, 3, `the desktop's HUD lines: ${JSON.stringify(desktop)}`);
    assert.deepEqual(page, desktop);
  });

  // Bob and the text blended as the desktop's SDL blends them (its SIMD
  // blits round otherwise than its scalar ones), so the page's first frame
  // is the desktop's to the pixel.
  if (DESKTOP_FRAME && GAME_DIR) it('draws its first frame as the desktop game does, to the pixel', { timeout: TEST_TIMEOUT_MS }, async () => {
    const desktopPng = path.join(site, 'desktop-frame.png');
    execFileSync(path.resolve(DESKTOP_FRAME), [desktopPng], { cwd: GAME_DIR });
    const desktop = new Png(fs.readFileSync(desktopPng));
    const { tab } = await openGame();
    const page = Buffer.from(await tab.evaluate(FIRST_FRAME), 'base64');
    assert.equal(page.length, desktop.width * desktop.height * 4, 'the page\'s first frame, RGBA at the desktop\'s size');
    const differing = [];
    for (let y = 0; y < desktop.height; y++) {
      for (let x = 0; x < desktop.width; x++) {
        const at = (y * desktop.width + x) * 4;
        if (!sameColour([page[at], page[at + 1], page[at + 2]], desktop.pixel(x, y))) differing.push([x, y]);
      }
    }
    assert.deepEqual(differing.slice(0, 10), [], `${differing.length} pixels differ from the desktop's, the first ones listed`);
    assert.deepEqual(tab.exceptions, []);
  });

  it('saves, and a reload loads the save with a point scored just before it', { timeout: TEST_TIMEOUT_MS }, async () => {
    await prepareStorage({ [SAVE_ITEM]: saveText(25) });
    const { tab } = await openGame();
    await tab.waitForConsole(/^Save loaded! Points: 25, helpers: 0, speed upgrades: 0$/, LINE_TIMEOUT_MS);
    await clickSaveAndWait(tab);
    const points = Number((await scoreAPoint(tab)).split(': ')[1]);
    assert.equal(points, 26);
    const before = [...tab.console];
    await tab.reload();  // at once: the point's save must already be kept
    const loaded = await tab.waitForConsole(LOADED_NO_KIDS, START_TIMEOUT_MS);
    // Tomatoes still in the air may score after the last line that came
    // through before the page went, never fewer.
    const printed = { texts: () => [...before, ...tab.console].map(([, text]) => text) };
    assert.ok(loadedPoints(loaded) >= lastPoints(printed, points), `${loaded} after ${points}`);
    assert.deepEqual(tab.exceptions, []);
  });

  it('opens the shop\'s panel on a click on SHOP', { timeout: TEST_TIMEOUT_MS }, async () => {
    await prepareStorage({ [SAVE_ITEM]: saveText(25) });
    const { tab } = await openGame();
    assert.ok(!sameColour((await tab.screenshot()).pixel(...HIRE_KID_EDGE), OUTLINE));
    await tab.click(...SHOP_BUTTON);
    await waitUntil(async () => sameColour((await tab.screenshot()).pixel(...HIRE_KID_EDGE), OUTLINE),
      LINE_TIMEOUT_MS, 'HIRE KID\'s edge after a click on SHOP');
  });

  it('refuses a second tab, which starts by itself once the first is gone', { timeout: TEST_TIMEOUT_MS }, async () => {
    const { tab: first } = await openGame();
    const second = await browser.newTab();
    await second.setView(VIEW.width, VIEW.height);
    await second.goto(server.url);
    await second.waitForConsole(/^Pelterwick is already running\.$/, LINE_TIMEOUT_MS);
    await second.waitFor(() => document.getElementById('message').textContent === 'Pelterwick is already running.',
      LINE_TIMEOUT_MS);
    assert.equal(await second.evaluate(() => Module.calledRun === true), false);
    // The first plays on, once shown again: a hidden tab rests.
    await first.bringToFront();
    await clickSaveAndWait(first);
    assert.equal(await second.evaluate(() => Module.calledRun === true), false, 'the second waits');
    // Once the first tab is closed, the second one plays, with no reload.
    await first.close();
    await second.bringToFront();
    await second.waitForConsole(/^Save loaded! Points: 0, helpers: 0, speed upgrades: 0$/, START_TIMEOUT_MS);
    await waitForFrame(second);
    await clickSaveAndWait(second);
    assert.deepEqual(second.exceptions, []);
  });

  it('says it runs unlocked where the page has no Web Locks, and plays', { timeout: TEST_TIMEOUT_MS }, async () => {
    // What a page served over plain http from another computer gets.
    const tab = await browser.newTab();
    await tab.setView(VIEW.width, VIEW.height);
    await tab.page.evaluateOnNewDocument(() => {
      Object.defineProperty(Navigator.prototype, 'locks', { get: () => undefined });
    });
    await tab.goto(server.url);
    await tab.waitForConsole(/^The browser gives this page no Web Locks, so the game runs unlocked/, LINE_TIMEOUT_MS);
    await waitForFrame(tab);
    await clickSaveAndWait(tab);
  });

  it('reports a save that the storage refuses, and plays on', { timeout: TEST_TIMEOUT_MS }, async () => {
    const { tab } = await openGame();
    await tab.evaluate(fillStorage);
    await scoreAPoint(tab);
    const refused = await tab.waitForConsole(/^Save failed: /, LINE_TIMEOUT_MS);
    assert.match(refused, new RegExp(`^Save failed: ${SAVE_PATH} is saved for this run only: ` +
      'the browser\'s storage refused it: .*(quota|QUOTA|storage)', 'i'));
    await tab.waitFor(() => !document.getElementById('notice').hidden &&
      /lasts only until this page is closed: the browser's storage for this site is full/.test(
        document.getElementById('notice').textContent), LINE_TIMEOUT_MS);
    await tab.evaluate(freeStorage);
    const lines = await clickSaveAndWait(tab);
    // The save in the page's files is the game's own: the next save
    // replaces it without keeping it aside as a stranger's, and sticks.
    assert.deepEqual(errorLines(lines), []);
    assert.deepEqual(tab.exceptions, []);
    assert.ok(await tab.evaluate((item) => localStorage.getItem(item) !== null, SAVE_ITEM));
  });

  it('saves on leaving the page what the storage refused before', { timeout: TEST_TIMEOUT_MS }, async () => {
    // No save yet: the first one needs room for a new item, which the full
    // storage does not have.
    const { tab } = await openGame();
    await tab.evaluate(fillStorage);
    let points = Number((await scoreAPoint(tab)).split(': ')[1]);
    await tab.waitForConsole(/^Save failed: /, LINE_TIMEOUT_MS);
    await tab.evaluate(freeStorage);
    // Only the page's closing saves the point now (unless a tomato still in
    // the air scores first). Without a save the game would start fresh.
    points = await leavePage(tab, points);
    const start = tab.console.length;
    await tab.goto(server.url);
    const loaded = await tab.waitForConsole(LOADED_NO_KIDS, START_TIMEOUT_MS, start);
    assert.ok(loadedPoints(loaded) >= points, `${loaded}, ${points} before`);
  });

  it('keeps a save through a restart of the browser', { timeout: TEST_TIMEOUT_MS }, async () => {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pelterwick-profile-'));
    try {
      const first = await launch(NAME, { profile });
      let stored;
      try {
        const { tab } = await openGame({ into: first });
        const points = await leavePage(tab, Number((await scoreAPoint(tab)).split(': ')[1]));
        // The browser writes its storage to the profile a moment after a
        // page's write reaches it, and on quitting: once a tab of its own
        // sees the save, the quit below keeps it.
        const reader = await first.newTab(server.url + 'README.txt');
        stored = await reader.waitFor(([item, least]) => {
          const text = localStorage.getItem(item) || '';
          return Number(text.split('\n')[1]) >= least && text;
        }, LINE_TIMEOUT_MS, [SAVE_ITEM, points]);
      } finally {
        await first.close();
      }
      const second = await launch(NAME, { profile });
      try {
        const { tab } = await openGame({ into: second });
        const loaded = await tab.waitForConsole(LOADED_NO_KIDS, LINE_TIMEOUT_MS);
        assert.equal(loadedPoints(loaded), Number(stored.split('\n')[1]));
      } finally {
        await second.close();
      }
    } finally {
      fs.rmSync(profile, { recursive: true, force: true });
    }
  });

  // The page says once that saves last this run only, in the page.
  async function noticeSays(tab, words) {
    const text = await tab.waitFor(() => !document.getElementById('notice').hidden &&
      document.getElementById('notice').textContent, LINE_TIMEOUT_MS);
    assert.match(text, words);
    // A click takes it away, and the click does not reach the game.
    const box = await tab.evaluate(() => {
      const r = document.getElementById('notice').getBoundingClientRect();
      return [r.left + r.width / 2, r.top + r.height / 2];
    });
    await tab.click(...box);
    await tab.waitFor(() => document.getElementById('notice').hidden, LINE_TIMEOUT_MS);
  }

  it('plays and saves where the browser blocks the site\'s data, and says so', { timeout: TEST_TIMEOUT_MS }, async () => {
    await browser.close();
    browser = await launch(NAME, { siteDataBlocked: true });
    const { tab } = await openGame();
    const line = await tab.waitForConsole(RUN_ONLY, LINE_TIMEOUT_MS);
    assert.match(line, /the browser keeps no data for this site \(.+\)$/);
    assert.equal(tab.texts().filter((text) => RUN_ONLY.test(text)).length, 1, 'one line');
    await noticeSays(tab, /lasts only until this page is closed: the browser keeps no data for this site/);
    await scoreAPoint(tab);
    const lines = await clickSaveAndWait(tab);
    assert.deepEqual(errorLines(lines), []);
    assert.ok(!tab.texts().some((text) => /^Save failed/.test(text)), 'no save failed');
    assert.deepEqual(tab.exceptions, []);
  });

  it('leaves alone the storage items it did not write, and plays and saves', { timeout: TEST_TIMEOUT_MS }, async () => {
    const strangers = {
      [`${SAVE_ITEM}/child`]: 'a file inside the save, as if it were a folder',
      [`${FILE_KEY}/home/web_user/.config`]: 'x',
      [`${FILE_KEY}${SAVE_FOLDER}/../../../../etc/passwd`]: 'up and out',
      [`${FILE_KEY}${SAVE_FOLDER}/./save.dat`]: 'a dot',
      [`${FILE_KEY}/tmp/elsewhere`]: 'outside the home',
      [`${FILE_KEY}`]: 'no path at all',
    };
    await prepareStorage({ ...strangers, [SAVE_ITEM]: saveText(7) });
    const { tab } = await openGame();
    await tab.waitForConsole(/^Save loaded! Points: 7, helpers: 0, speed upgrades: 0$/, LINE_TIMEOUT_MS);
    const points = Number((await scoreAPoint(tab)).split(': ')[1]);
    assert.ok(points >= 8);
    const lines = await clickSaveAndWait(tab);
    assert.deepEqual(errorLines(lines), []);
    const stored = await tab.evaluate(storedFiles, FILE_KEY);
    for (const [key, value] of Object.entries(strangers)) assert.equal(stored[key], value, key);
    assert.ok(Number(stored[SAVE_ITEM].split('\n')[1]) >= points);
    assert.deepEqual(tab.exceptions, []);
    await tab.reload();
    assert.ok(loadedPoints(await tab.waitForConsole(LOADED_NO_KIDS, START_TIMEOUT_MS)) >= points);
  });

  it('keeps a 3 MB unreadable save aside, saves on, and the progress sticks', { timeout: TEST_TIMEOUT_MS }, async () => {
    const size = 3 * 1000 * 1000;
    await prepareStorage({ [SAVE_ITEM]: 'not a save, '.repeat(size / 12) });
    const { tab } = await openGame();
    await tab.waitForConsole(/^Save file format not recognized\. Starting fresh\.$/, LINE_TIMEOUT_MS);
    const points = Number((await scoreAPoint(tab)).split(': ')[1]);
    await tab.waitForConsole(new RegExp(`^Moved the save file that failed to load aside to ${SAVE_PATH}\\.bad$`),
      LINE_TIMEOUT_MS);
    const lines = await clickSaveAndWait(tab);
    assert.ok(!tab.texts().some((text) => /^Save failed/.test(text)), `no save failed${tab.printed()}`);
    assert.deepEqual(errorLines(lines), []);
    const sizes = await tab.evaluate((prefix) => Object.fromEntries(Object.entries(
      (() => { const f = {}; for (let i = 0; i < localStorage.length; i++) { const k = localStorage.key(i); if (k.startsWith(prefix)) f[k] = localStorage.getItem(k).length; } return f; })())),
    FILE_KEY);
    assert.equal(sizes[`${SAVE_ITEM}.bad`], size, 'kept aside whole');
    assert.ok(sizes[SAVE_ITEM] < 100, 'the save is the game\'s own');
    await tab.reload();
    const loaded = await tab.waitForConsole(LOADED_NO_KIDS, START_TIMEOUT_MS);
    assert.ok(loadedPoints(loaded) >= points, `${loaded} after ${points}`);
    await waitForFrame(tab);
    await clickSaveAndWait(tab);
    assert.ok(!tab.texts().some((text) => /^Save failed/.test(text)), `no save failed${tab.printed()}`);
    assert.deepEqual(tab.exceptions, []);
  });

  // Firefox only: Chromium hides a private (incognito) window from its
  // pages (the same storage, quota and file system as a normal one, only
  // forgotten at the end), so nothing a page may ask tells them apart there.
  if (NAME === 'firefox') it('says in a private window that its saves last this run only, and plays', { timeout: TEST_TIMEOUT_MS }, async () => {
    await browser.close();
    browser = await launch(NAME, { privateWindows: true });
    const { tab } = await openGame();
    const line = await tab.waitForConsole(RUN_ONLY, LINE_TIMEOUT_MS);
    assert.match(line, /a private window/);
    await noticeSays(tab, /lasts only until this page is closed: this is a private window/);
    await scoreAPoint(tab);
    const lines = await clickSaveAndWait(tab);
    assert.deepEqual(errorLines(lines), []);
    assert.deepEqual(tab.exceptions, []);
  });

  it('draws with SDL\'s software renderer where WebGL is drawn on the CPU or missing', { timeout: TEST_TIMEOUT_MS }, async () => {
    const { tab } = await openGame();
    const [renderer, webgl] = await tab.evaluate(() => [Module.pelterwickRenderer, Module.pelterwickWebGL]);
    if (NAME === 'chromium') assert.match(webgl.renderer, /SwiftShader/);
    else assert.equal(webgl, null, 'Firefox headless has no WebGL here');
    assert.equal(renderer, 'software');
    // Its picture goes to a 2D canvas.
    assert.ok(await tab.evaluate(() => Module.canvas.getContext('2d') !== null));
  });

  it('draws with the renderer the page\'s address names', { timeout: TEST_TIMEOUT_MS }, async () => {
    const names = NAME === 'chromium' ? ['opengles2', 'software'] : ['software'];
    for (const name of names) {
      const { tab } = await openGame({ url: `${server.url}?renderer=${name}` });
      assert.equal(await tab.evaluate(() => Module.pelterwickRenderer), name);
      await clickSaveAndWait(tab);
      await tab.close();
    }
  });

  // With each renderer the browser can draw with: SDL's software one, and
  // opengles2 where there is WebGL (SDL's imitated vsync spun there).
  for (const renderer of NAME === 'chromium' ? ['software', 'opengles2'] : ['software']) {
    it(`spends its idle frames in no busy wait with the ${renderer} renderer`, { timeout: TEST_TIMEOUT_MS }, async () => {
      const { tab } = await openGame({ url: `${server.url}?renderer=${renderer}` });
      assert.equal(await tab.evaluate(() => Module.pelterwickRenderer), renderer);
      const cdp = NAME === 'chromium' ? await tab.page.createCDPSession() : null;
      if (cdp) {
        await cdp.send('Profiler.enable');
        await cdp.send('Profiler.setSamplingInterval', { interval: 1000 });
        await cdp.send('Profiler.start');
      }
      const before = await tab.evaluate(() => ({ ...window.pelterwickRecord, sizes: null }));
      await sleep(IDLE_S * 1000);
      const after = await tab.evaluate(() => ({ ...window.pelterwickRecord, sizes: null }));
      const frames = after.frames - before.frames;
      const calls = (after.clockCalls - before.clockCalls) / frames;
      const callbackShare = (after.callbackMs - before.callbackMs) / (IDLE_S * 1000);
      console.error(`  idle ${IDLE_S} s, ${renderer}: ${frames} frames, ${calls.toFixed(1)} clock calls a frame, ` +
        `${(callbackShare * 100).toFixed(1)}% of the time in frame callbacks`);
      assert.ok(frames > 0, 'the page drew frames');
      assert.ok(calls < MOST_CLOCK_CALLS_PER_FRAME, `${calls} clock calls a frame`);
      if (cdp) {
        const { profile } = await cdp.send('Profiler.stop');
        const selfSamples = new Map(profile.nodes.map((node) => [node.id, node]));
        const counts = new Map();
        for (const id of profile.samples) counts.set(id, (counts.get(id) || 0) + 1);
        let inClock = 0;
        for (const [id, count] of counts) {
          if (/emscripten_get_now|nanosleep|SDL_DelayPrecise/.test(selfSamples.get(id).callFrame.functionName)) inClock += count;
        }
        const share = inClock / profile.samples.length;
        console.error(`  profile: ${profile.samples.length} samples, ${(share * 100).toFixed(2)}% in the clock`);
        assert.ok(share < MOST_SPIN_SHARE, `${(share * 100).toFixed(1)}% of the samples in the clock`);
      }
    });
  }

  it('shows the download\'s progress while it loads', { timeout: TEST_TIMEOUT_MS }, async () => {
    // A slow connection: about three seconds for the whole download.
    const slow = await serveSlowly(folder, 1000 * 1000);
    try {
      const tab = await browser.newTab();
      await tab.setView(VIEW.width, VIEW.height);
      await tab.goto(slow.url);
      const progress = /^game ([\d,]+) KB of ([\d,]+) KB, pictures and font ([\d,]+) KB of ([\d,]+) KB$/;
      const seen = [];
      await waitUntil(async () => {
        const text = await tab.evaluate(() => !document.getElementById('progress').hidden &&
          document.getElementById('progress').textContent);
        const found = text && progress.exec(text);
        if (found) seen.push(found.slice(1).map((n) => Number(n.replace(/,/g, ''))));
        return seen.length >= 2 && seen[seen.length - 1].some((n, i) => n !== seen[0][i] && i % 2 === 0);
      }, START_TIMEOUT_MS, 'the download\'s progress, growing', () => `; seen ${JSON.stringify(seen)}${tab.printed()}`);
      const wasm = Math.round(fs.statSync(path.join(folder, 'pelterwick.wasm')).size / 1000);
      const data = Math.round(fs.statSync(path.join(folder, 'pelterwick.data')).size / 1000);
      const last = seen[seen.length - 1];
      assert.equal(last[1], wasm, 'the code\'s size');
      assert.ok(last[3] === data || last[3] === 0, 'the data\'s size');
      assert.ok(last[0] <= wasm && last[2] <= data);
      await waitForFrame(tab);
      assert.ok(await tab.evaluate(() => document.getElementById('loading').hidden), 'gone once the game plays');
    } finally {
      await slow.close();
    }
  });
});
