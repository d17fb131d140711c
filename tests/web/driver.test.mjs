// The browser driver (tools/web/browser.mjs) against a real headless
// browser and a small page of its own (tests/web/page/) served by
// `python3 -m http.server` on 127.0.0.1: what it reports of the page's
// console and exceptions, where its clicks and taps land (at device pixel
// ratios 1 and 2), its screenshots, resizes, reloads, second tabs, a
// browser restarted on the same profile, and that it ends the browser it
// started, with all the browser's helper processes, and its server, also
// when it is stopped by a signal half-way (tests/web/stopped_driver.mjs).
//
//   node tests/web/driver.test.mjs --browser=chromium|firefox

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, afterEach, before, beforeEach, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';

import {
  WaitError, browserFromArguments, closeAll, groupMembers, launch, sameColour, serve, sleep, waitUntil,
} from '../../tools/web/browser.mjs';

const NAME = browserFromArguments();
const HERE = path.dirname(fileURLToPath(import.meta.url));
const PAGE_DIR = path.join(HERE, 'page');
const STOPPED_DRIVER = path.join(HERE, 'stopped_driver.mjs');
// How long the page may take to say a line, in ms.
const LINE_TIMEOUT_MS = 15000;
const TEST_TIMEOUT_MS = 120000;
// How long a driver may take to start a browser and open a page, and to
// end everything once stopped, in ms.
const DRIVER_START_MS = 60000;
const DRIVER_STOP_MS = 20000;
const RED = [255, 0, 0];
const BLUE = [0, 0, 255];
const WHITE = [255, 255, 255];
const VIEW = { width: 800, height: 600 };

const numbers = (line) => (line.match(/-?\d+/g) || []).map(Number);

// Whether a process runs: there, and not ended and waiting for its parent
// (or, once orphaned, for the system) to hear it.
function isRunning(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3) !== 'Z';
  } catch {
    return false;
  }
}

describe(`the browser driver in ${NAME}`, { timeout: TEST_TIMEOUT_MS * 12 }, () => {
  let server;
  let browser;
  before(async () => { server = await serve(PAGE_DIR); });
  after(async () => {
    await closeAll();
    await server.close();
  });
  beforeEach(async () => { browser = await launch(NAME); });
  afterEach(async () => { await browser.close(); });

  async function openPage(ratio = 1, touch = false) {
    const tab = await browser.newTab();
    await tab.setView(VIEW.width, VIEW.height, ratio, touch);
    await tab.goto(server.url);
    await tab.waitForConsole(/^ready /, LINE_TIMEOUT_MS);
    return tab;
  }

  it('reports the console, the size and the exceptions', { timeout: TEST_TIMEOUT_MS }, async () => {
    const tab = await openPage();
    const [width, height] = numbers(await tab.waitForConsole(/^ready /, LINE_TIMEOUT_MS));
    assert.deepEqual([width, height], [VIEW.width, VIEW.height]);
    assert.deepEqual([width, height], await tab.evaluate(() => [innerWidth, innerHeight]));
    assert.equal(await tab.waitForConsole(/^visit /, LINE_TIMEOUT_MS), 'visit 1');
    assert.deepEqual(tab.exceptions, []);
    await tab.evaluate(() => { setTimeout(() => { throw new Error('thrown by the page'); }, 0); });
    await tab.waitFor(() => true, LINE_TIMEOUT_MS);
    const deadline = Date.now() + LINE_TIMEOUT_MS;
    while (!tab.exceptions.length && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
    assert.equal(tab.exceptions.length, 1);
    assert.match(tab.exceptions[0], /thrown by the page/);
    await tab.evaluate(() => console.error('an error line'));
    assert.equal(await tab.waitForConsole(/^an error line$/, LINE_TIMEOUT_MS), 'an error line');
    assert.ok(tab.console.some(([type, text]) => type === 'error' && text === 'an error line'));
    await assert.rejects(tab.waitForConsole(/^never printed$/, 500), WaitError);
    await assert.rejects(tab.evaluate(() => globalThis.noSuchName.field));
  });

  for (const ratio of [1, 2]) {
    it(`clicks and taps land where aimed and show in screenshots at a ratio of ${ratio}`, { timeout: TEST_TIMEOUT_MS }, async () => {
      const tab = await openPage(ratio, true);
      const points = [[100, 120], [350, 200], [20, 300]];
      for (const [x, y] of points) {
        const start = tab.console.length;
        await tab.click(x, y);
        assert.deepEqual(numbers(await tab.waitForConsole(/^press /, LINE_TIMEOUT_MS, start)), [x, y, 0]);
        assert.deepEqual(numbers(await tab.waitForConsole(/^release /, LINE_TIMEOUT_MS, start)), [x, y, 0]);
      }
      const tapped = [500, 150];
      const start = tab.console.length;
      await tab.tap(...tapped);
      assert.deepEqual(numbers(await tab.waitForConsole(/^touch /, LINE_TIMEOUT_MS, start)), tapped);
      const shot = await tab.screenshot();
      assert.deepEqual([shot.width, shot.height], [VIEW.width * ratio, VIEW.height * ratio]);
      for (const [x, y] of points) {
        assert.ok(sameColour(shot.pixel(x * ratio, y * ratio), RED), `red at ${x}, ${y}`);
        assert.ok(sameColour(shot.pixel((x + 15) * ratio, y * ratio), WHITE), `white right of ${x}, ${y}`);
      }
      assert.ok(sameColour(shot.pixel(tapped[0] * ratio, tapped[1] * ratio), BLUE), 'blue where tapped');
      assert.ok(sameColour(shot.pixel(600 * ratio, 400 * ratio), WHITE));
    });
  }

  it('reaches the page with resizes', { timeout: TEST_TIMEOUT_MS }, async () => {
    const tab = await openPage();
    for (const [width, height] of [[640, 480], [1024, 700]]) {
      const start = tab.console.length;
      await tab.setView(width, height);
      const got = numbers(await tab.waitForConsole(new RegExp(`^resize ${width} `), LINE_TIMEOUT_MS, start));
      assert.deepEqual(got, [width, height]);
      assert.deepEqual(got, await tab.evaluate(() => [innerWidth, innerHeight]));
    }
  });

  it('reloads, and a second tab shares the profile', { timeout: TEST_TIMEOUT_MS }, async () => {
    const first = await openPage();
    assert.equal(await first.waitForConsole(/^lock /, LINE_TIMEOUT_MS), 'lock held');
    assert.equal(await first.waitForConsole(/^visit /, LINE_TIMEOUT_MS), 'visit 1');
    await first.reload();
    assert.equal(await first.waitForConsole(/^visit /, LINE_TIMEOUT_MS), 'visit 2');
    assert.equal(await first.waitForConsole(/^lock /, LINE_TIMEOUT_MS), 'lock held');
    const second = await browser.newTab(server.url);
    assert.equal(await second.waitForConsole(/^lock /, LINE_TIMEOUT_MS), 'lock refused');
    assert.equal(await second.waitForConsole(/^visit /, LINE_TIMEOUT_MS), 'visit 3');
    assert.deepEqual([...first.exceptions, ...second.exceptions], []);
  });

  it('keeps a given profile through a restart and ends the browser', { timeout: TEST_TIMEOUT_MS }, async () => {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pelterwick-profile-'));
    try {
      const visits = [];
      const pids = [];
      for (let i = 0; i < 2; i++) {
        const kept = await launch(NAME, { profile });
        pids.push(kept.pid);
        const tab = await kept.newTab(server.url);
        visits.push(await tab.waitForConsole(/^visit /, LINE_TIMEOUT_MS));
        assert.match(await kept.version(), NAME === 'chromium' ? /Chrome\/\d+/ : /firefox\/\d+/i);
        await kept.close();
        assert.ok(!isRunning(kept.pid), `the browser ${kept.pid} still runs`);
        assert.deepEqual(groupMembers(kept.pid), [], 'the browser\'s helper processes');
        assert.ok(!fs.existsSync(kept.temp));
      }
      assert.deepEqual(visits, ['visit 1', 'visit 2']);
      assert.notEqual(pids[0], pids[1]);
      assert.ok(fs.statSync(profile).isDirectory());
    } finally {
      fs.rmSync(profile, { recursive: true, force: true });
    }
  });

  for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
    it(`ends its browser, the browser's helpers and its server when stopped by ${signal}`, { timeout: TEST_TIMEOUT_MS }, async () => {
      const driver = spawn(process.execPath, [STOPPED_DRIVER, `--browser=${NAME}`], { stdio: ['ignore', 'pipe', 'inherit'] });
      const ended = new Promise((resolve) => driver.once('exit', (code, killedBy) => resolve({ code, killedBy })));
      let output = '';
      driver.stdout.on('data', (chunk) => { output += chunk; });
      let ids = null;
      try {
        ids = await waitUntil(() => {
          if (driver.exitCode !== null) throw new Error(`the driver ended at start: ${driver.exitCode}`);
          const line = output.split('\n').find((text) => text.startsWith('{'));
          return line && JSON.parse(line);
        }, DRIVER_START_MS, 'the driver\'s process ids');
        assert.ok(groupMembers(ids.browser).length > 1, 'the browser runs with its helpers');
        assert.ok(isRunning(ids.server), 'the server runs');
        driver.kill(signal);
        const end = await Promise.race([ended, sleep(DRIVER_STOP_MS).then(() => null)]);
        assert.ok(end, `the driver still runs ${DRIVER_STOP_MS} ms after ${signal}`);
        assert.deepEqual(end, { code: 128 + os.constants.signals[signal], killedBy: null });
        // Killed, each is gone as soon as the system has heard of its end.
        await waitUntil(() => groupMembers(ids.browser).length === 0, DRIVER_STOP_MS,
          'the end of the browser and its helpers', () => `: ${groupMembers(ids.browser)} still run`);
        await waitUntil(() => !isRunning(ids.server), DRIVER_STOP_MS, `the end of the server ${ids.server}`);
        assert.ok(!fs.existsSync(ids.folder), 'the browser\'s folder');
      } finally {
        // Whatever a failure left: by the ids the driver gave.
        if (driver.exitCode === null && driver.signalCode === null) {
          driver.kill('SIGKILL');
          await ended;
        }
        for (const [id, group] of ids ? [[-ids.browser, true], [ids.server, false]] : []) {
          try {
            process.kill(id, 'SIGKILL');
          } catch {
            // gone, as it should be
          }
          if (group) await waitUntil(() => groupMembers(-id).length === 0, DRIVER_STOP_MS, 'the browser\'s end');
        }
        if (ids) fs.rmSync(ids.folder, { recursive: true, force: true });
      }
    });
  }
});
