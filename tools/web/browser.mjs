// Drives headless Chromium and Firefox for the web game's tests and its
// benchmark, through puppeteer-core over WebDriver BiDi (the one protocol
// both speak): starts a browser on a fresh profile (or a given one), opens
// tabs that keep every console line and uncaught exception of their pages,
// waits for a console line or a condition with a deadline, clicks and taps
// at points of the page, takes screenshots and reads their pixels, and
// serves a folder over http on 127.0.0.1. Every process started here is
// ended by its own process id: a browser with all of its helper processes
// (its process group, which it leads), also when whatever runs this is
// stopped by SIGTERM, SIGINT or SIGHUP, and when it exits without closing
// them.
//
//   const browser = await launch('firefox');
//   const tab = await browser.newTab('http://127.0.0.1:8000/');
//   await tab.waitForConsole(/^Save loaded!/, 10000);
//   (await tab.screenshot()).pixel(10, 10);
//   await browser.close();
//
// The browsers are Debian's /usr/bin/chromium and /usr/bin/firefox-esr, or
// whatever PELTERWICK_CHROMIUM and PELTERWICK_FIREFOX name, else the first
// of their names found on PATH.

import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

import puppeteer from 'puppeteer-core';

export const BROWSERS = ['chromium', 'firefox'];

// How long a browser may take to start, and a command to answer, in ms.
const START_TIMEOUT_MS = 60000;
const COMMAND_TIMEOUT_MS = 60000;
// How long a browser or a server may take to end once asked, in ms.
const STOP_TIMEOUT_MS = 10000;
// How often a condition is asked again while waiting for it, in ms.
const POLL_MS = 25;
// The page's size at start, in CSS pixels.
export const DEFAULT_VIEW = { width: 960, height: 540 };

// Executables looked for on PATH, by browser, after the setting.
const EXECUTABLES = {
  chromium: { setting: 'PELTERWICK_CHROMIUM', names: ['chromium', 'chromium-browser'] },
  firefox: { setting: 'PELTERWICK_FIREFOX', names: ['firefox-esr', 'firefox'] },
};

// Chromium headless as it runs on a computer without a GPU: WebGL drawn in
// software (SwiftShader), which Chromium offers only when asked, and the
// page composited by Chromium's own software compositor (forcing ANGLE onto
// SwiftShader would composite every frame through it too, at many times
// the cost, which no browser does by itself); on a fresh profile that asks
// nothing and reaches out to no one: without the networking flags, Chromium
// tries hosts a closed network refuses. (puppeteer adds its own: no
// background networking, no sync, no first run.)
const CHROMIUM_ARGS = [
  '--enable-unsafe-swiftshader',
  '--disable-component-update',
  '--disable-quic',
  '--no-default-browser-check',
  '--disable-features=Translate,MediaRouter,OptimizationHints',
];

export function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

export class WaitError extends Error {}

// Asks check() until it gives something truthy, which it returns; a
// WaitError saying what was waited for (and what describe() tells) at the
// deadline.
export async function waitUntil(check, timeoutMs, what, describe = () => '') {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() >= deadline) throw new WaitError(`${what} not within ${timeoutMs} ms${describe()}`);
    await sleep(POLL_MS);
  }
}

export function findExecutable(name) {
  const { setting, names } = EXECUTABLES[name];
  if (process.env[setting]) return process.env[setting];
  for (const candidate of names) {
    for (const dir of (process.env.PATH || '').split(path.delimiter)) {
      const full = path.join(dir, candidate);
      try {
        fs.accessSync(full, fs.constants.X_OK);
        return full;
      } catch {
        // not here
      }
    }
  }
  throw new Error(`no ${names.join(' or ')} on PATH (set ${setting})`);
}

// --- What this process started, and its end ---------------------------------

// The browsers' process groups (each led by its browser, which puppeteer
// starts detached) and the servers' processes still running, with the
// folders made for them.
const started = { groups: new Set(), children: new Set(), folders: new Set() };

// The processes of a process group that still run (not ended and waiting
// for their parent to hear it), from Linux's /proc; none without a /proc.
export function groupMembers(group) {
  const members = [];
  let entries = [];
  try {
    entries = fs.readdirSync('/proc');
  } catch {
    return members;
  }
  for (const entry of entries) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (fields[0] !== 'Z' && Number(fields[2]) === group) members.push(Number(entry));  // state, pgrp
    } catch {
      // gone meanwhile
    }
  }
  return members;
}

function killGroup(group) {
  try {
    process.kill(-group, 'SIGKILL');
  } catch {
    // gone already
  }
}

// Ends at once, by their ids, everything started here that still runs, and
// removes the folders made for it: what a test that is stopped, or that
// exits without closing, leaves behind otherwise.
function endEverythingNow() {
  for (const group of started.groups) killGroup(group);
  started.groups.clear();
  for (const child of started.children) {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
  }
  started.children.clear();
  for (const folder of started.folders) fs.rmSync(folder, { recursive: true, force: true });
  started.folders.clear();
}

// Stopped, this process ends what it started first, then itself, as the
// signal would have ended it (puppeteer's own handlers would close the
// browser and leave the process running on: they are off).
const STOP_SIGNALS = ['SIGTERM', 'SIGINT', 'SIGHUP'];
let watching = false;
function watchForTheEnd() {
  if (watching) return;
  watching = true;
  for (const signal of STOP_SIGNALS) {
    process.on(signal, () => {
      endEverythingNow();
      process.exit(128 + os.constants.signals[signal]);
    });
  }
  process.on('exit', endEverythingNow);
}

const isRoot = () => typeof process.getuid === 'function' && process.getuid() === 0;

// A PNG's pixels (8-bit grey, RGB or RGBA, with or without alpha, not
// interlaced: what the browsers write), read with zlib alone.
export class Png {
  constructor(buffer) {
    if (buffer.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
    let pos = 8;
    const compressed = [];
    let depth;
    let colour;
    let interlace;
    while (pos < buffer.length) {
      const length = buffer.readUInt32BE(pos);
      const kind = buffer.toString('latin1', pos + 4, pos + 8);
      const body = buffer.subarray(pos + 8, pos + 8 + length);
      pos += 12 + length;
      if (kind === 'IHDR') {
        this.width = body.readUInt32BE(0);
        this.height = body.readUInt32BE(4);
        [depth, colour] = [body[8], body[9]];
        interlace = body[12];
      } else if (kind === 'IDAT') {
        compressed.push(body);
      } else if (kind === 'IEND') {
        break;
      }
    }
    const channelsOf = { 0: 1, 2: 3, 4: 2, 6: 4 };
    if (depth !== 8 || !(colour in channelsOf) || interlace) {
      throw new Error(`PNG kind not read here (depth ${depth}, colour ${colour}, interlace ${interlace})`);
    }
    this.channels = channelsOf[colour];
    this.grey = colour === 0 || colour === 4;
    const raw = zlib.inflateSync(Buffer.concat(compressed));
    const stride = this.width * this.channels;
    const bpp = this.channels;
    this.data = Buffer.alloc(stride * this.height);
    for (let y = 0; y < this.height; y++) {
      const filter = raw[y * (stride + 1)];
      const row = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
      const out = this.data.subarray(y * stride, (y + 1) * stride);
      const up = y > 0 ? this.data.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
      for (let i = 0; i < stride; i++) {
        const left = i >= bpp ? out[i - bpp] : 0;
        const corner = i >= bpp ? up[i - bpp] : 0;
        let value = row[i];
        if (filter === 1) value += left;
        else if (filter === 2) value += up[i];
        else if (filter === 3) value += (left + up[i]) >> 1;
        else if (filter === 4) {
          const guess = left + up[i] - corner;
          const pa = Math.abs(guess - left);
          const pb = Math.abs(guess - up[i]);
          const pc = Math.abs(guess - corner);
          value += pa <= pb && pa <= pc ? left : pb <= pc ? up[i] : corner;
        }
        out[i] = value & 0xff;
      }
    }
  }

  // [red, green, blue] at (x, y), in the image's pixels.
  pixel(x, y) {
    const i = (y * this.width + x) * this.channels;
    if (this.grey) return [this.data[i], this.data[i], this.data[i]];
    return [this.data[i], this.data[i + 1], this.data[i + 2]];
  }
}

export const sameColour = (a, b) => a[0] === b[0] && a[1] === b[1] && a[2] === b[2];

// One page: its console lines and uncaught exceptions, in order, from the
// moment the tab was made.
export class Tab {
  constructor(browser, page) {
    this.browser = browser;
    this.page = page;
    this.console = [];     // [type, text] of every console line
    this.exceptions = [];  // text of every uncaught exception
    page.on('console', (message) => this.console.push([message.type(), message.text()]));
    page.on('pageerror', (error) => this.exceptions.push(String((error && error.message) || error)));
    page.setDefaultTimeout(COMMAND_TIMEOUT_MS);
  }

  // Everything the page printed and threw, for a failure's message.
  printed() {
    const lines = this.console.map(([type, text]) => `  [${type}] ${text}`).join('\n');
    const thrown = this.exceptions.map((text) => `  ${text}`).join('\n');
    return `; printed:\n${lines}` + (thrown ? `\nthrown:\n${thrown}` : '');
  }

  texts(start = 0) {
    return this.console.slice(start).map(([, text]) => text);
  }

  // The first console line from index start on that matches pattern;
  // waits for it until the deadline.
  async waitForConsole(pattern, timeoutMs, start = 0) {
    return waitUntil(() => this.texts(start).find((text) => pattern.test(text)), timeoutMs,
      `a console line matching ${pattern}`, () => this.printed());
  }

  // The value of fn (a function run in the page, given arg) once it is
  // truthy; waits for it until the deadline.
  async waitFor(fn, timeoutMs, arg) {
    return waitUntil(() => this.evaluate(fn, arg), timeoutMs, `${fn}`, () => this.printed());
  }

  async evaluate(fn, ...args) {
    return this.page.evaluate(fn, ...args);
  }

  async goto(url) {
    await this.page.goto(url, { waitUntil: 'domcontentloaded' });
  }

  // Reloads the page; its console lines start again from empty.
  async reload() {
    this.console.length = 0;
    this.exceptions.length = 0;
    await this.page.reload({ waitUntil: 'domcontentloaded' });
  }

  // The page's viewport: width x height CSS pixels at ratio device pixels
  // each (a screen of that ratio, or a zoom).
  async setView(width, height, ratio = 1, touch = false) {
    await this.page.setViewport({ width, height, deviceScaleFactor: ratio, hasTouch: touch });
  }

  // A press and a release of the mouse at (x, y), in CSS pixels of the
  // page, the pointer brought there as a player's hand brings it (Firefox
  // moves it nowhere when it is there already, and a page that was
  // reloaded under it then hears no motion before the press).
  async click(x, y) {
    await this.page.mouse.move(x + 1, y + 1);
    await this.page.mouse.click(x, y);
  }

  // A finger's tap at (x, y), in CSS pixels of the page: a touch pointer's
  // press and release (WebDriver BiDi's input actions; puppeteer's own tap
  // gives Firefox a touch size it refuses).
  async tap(x, y) {
    await this.page.mainFrame().browsingContext.performActions([{
      type: 'pointer',
      id: 'pelterwick-finger',
      parameters: { pointerType: 'touch' },
      actions: [
        { type: 'pointerMove', x: Math.round(x), y: Math.round(y) },
        { type: 'pointerDown', button: 0 },
        { type: 'pointerUp', button: 0 },
      ],
    }]);
  }

  // The page as it is drawn now, in device pixels.
  async screenshot() {
    return new Png(Buffer.from(await this.page.screenshot({ type: 'png' })));
  }

  async bringToFront() {
    await this.page.bringToFront();
  }

  async close() {
    const i = this.browser.tabs.indexOf(this);
    if (i !== -1) this.browser.tabs.splice(i, 1);
    await this.page.close();
  }
}

// A browser of its own, headless, on a fresh profile (or the one given,
// which is kept).
//   name: 'chromium' or 'firefox'
//   profile: a profile folder to use and keep
//   siteDataBlocked: the browser keeps no site data (cookies and storage)
//   privateWindows: every window private (Firefox; Chromium's private
//     windows are contexts: see privateContext)
//   args: more command-line arguments
export async function launch(name, options = {}) {
  if (!BROWSERS.includes(name)) throw new Error(`no browser ${name}: ${BROWSERS.join(' or ')}`);
  const temp = fs.mkdtempSync(path.join(os.tmpdir(), `pelterwick-${name}-`));
  const profile = options.profile || path.join(temp, 'profile');
  fs.mkdirSync(profile, { recursive: true });
  const settings = {
    browser: name === 'chromium' ? 'chrome' : 'firefox',
    executablePath: findExecutable(name),
    headless: true,
    protocol: 'webDriverBiDi',
    userDataDir: profile,
    timeout: START_TIMEOUT_MS,
    protocolTimeout: COMMAND_TIMEOUT_MS,
    defaultViewport: null,
    args: [...(options.args || [])],
    // Ended here (watchForTheEnd), browser and helpers alike.
    handleSIGINT: false,
    handleSIGTERM: false,
    handleSIGHUP: false,
  };
  if (name === 'chromium') {
    settings.args.unshift(...CHROMIUM_ARGS);
    // Chromium's sandbox does not start as root; every other user keeps it.
    if (isRoot()) settings.args.push('--no-sandbox');
    if (options.siteDataBlocked) {
      // What "Block sites from saving data" in the settings writes.
      const preferences = path.join(profile, 'Default', 'Preferences');
      fs.mkdirSync(path.dirname(preferences), { recursive: true });
      fs.writeFileSync(preferences, JSON.stringify({ profile: { default_content_setting_values: { cookies: 2 } } }));
    }
  } else {
    settings.extraPrefsFirefox = {
      // No first-run pages, no updates, no telemetry: nothing but the page.
      'browser.shell.checkDefaultBrowser': false,
      'app.update.enabled': false,
      'datareporting.policy.dataSubmissionEnabled': false,
      // Touch events in pages, as on a phone, so that taps reach them.
      'dom.w3c_touch_events.enabled': 1,
      ...(options.siteDataBlocked ? { 'network.cookie.cookieBehavior': 2 } : {}),
      ...(options.privateWindows ? { 'browser.privatebrowsing.autostart': true } : {}),
      ...(options.prefs || {}),
    };
  }
  watchForTheEnd();
  started.folders.add(temp);
  let browser;
  try {
    browser = await puppeteer.launch(settings);
  } catch (error) {
    fs.rmSync(temp, { recursive: true, force: true });
    started.folders.delete(temp);
    throw error;
  }
  return new Browser(name, browser, temp, profile);
}

// The browsers started here and not closed yet.
const open = new Set();

// Closes every browser still open (a test that failed half-way may leave
// one): a test file calls it at its end.
export async function closeAll() {
  for (const browser of [...open]) await browser.close();
}

export class Browser {
  constructor(name, browser, temp, profile) {
    this.name = name;
    this.browser = browser;
    this.temp = temp;
    this.profile = profile;
    this.pid = browser.process().pid;  // and its process group's id
    this.tabs = [];
    open.add(this);
    started.groups.add(this.pid);
  }

  async version() {
    return this.browser.version();
  }

  // A new tab (in the given browser context, else the default one) that
  // listens before anything loads; at url when one is given.
  async newTab(url, context) {
    const page = await (context || this.browser.defaultBrowserContext()).newPage();
    const tab = new Tab(this, page);
    this.tabs.push(tab);
    if (url) await tab.goto(url);
    return tab;
  }

  // A context of its own, as a private window is: its storage is the
  // context's, gone with it.
  async privateContext() {
    return this.browser.createBrowserContext();
  }

  // Ends the browser: asked to quit, as a player quitting it would (the
  // pages' unload handlers run, the profile gets the storage), then by its
  // own process id if it does not go; its helper processes, which end a
  // moment after it, are waited for, then ended by their group's id.
  // Removes what it made, but a profile that was given.
  async close() {
    open.delete(this);
    const child = this.browser.process();
    const gone = new Promise((resolve) => {
      if (child.exitCode !== null || child.signalCode !== null) resolve();
      else child.once('exit', resolve);
    });
    try {
      await Promise.race([this.browser.close(), sleep(STOP_TIMEOUT_MS)]);
    } catch {
      // ended by its process id below
    }
    if (!(await Promise.race([gone.then(() => true), sleep(STOP_TIMEOUT_MS).then(() => false)]))) {
      try {
        process.kill(this.pid, 'SIGKILL');
      } catch {
        // gone meanwhile
      }
      await gone;
    }
    const helpersGone = await waitUntil(() => groupMembers(this.pid).length === 0, STOP_TIMEOUT_MS, 'helpers')
      .catch(() => false);
    if (!helpersGone) killGroup(this.pid);
    started.groups.delete(this.pid);
    fs.rmSync(this.temp, { recursive: true, force: true });
    started.folders.delete(this.temp);
  }
}

// Serves folder with `python3 -m http.server` on a free port of 127.0.0.1,
// as the game's README tells a player to: { url, close() }.
export async function serve(folder) {
  watchForTheEnd();
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', folder],
    { stdio: ['ignore', 'pipe', 'ignore'] });
  started.children.add(server);
  server.once('exit', () => started.children.delete(server));
  let output = '';
  server.stdout.on('data', (chunk) => { output += chunk; });
  const port = await waitUntil(() => {
    if (server.exitCode !== null) throw new Error(`http.server ended at start: ${output}`);
    const found = /port (\d+)/.exec(output);
    return found && found[1];
  }, START_TIMEOUT_MS, 'http.server to listen').catch((error) => {
    server.kill('SIGKILL');
    throw error;
  });
  return {
    url: `http://127.0.0.1:${port}/`,
    pid: server.pid,
    close: () => stopProcess(server),
  };
}

// Ends a child process by its own id: asked first, killed if it stays.
export async function stopProcess(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const gone = new Promise((resolve) => child.once('exit', resolve));
  child.kill('SIGTERM');
  if (!(await Promise.race([gone.then(() => true), sleep(STOP_TIMEOUT_MS).then(() => false)]))) {
    child.kill('SIGKILL');
    await gone;
  }
}

const CONTENT_TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.txt': 'text/plain',
};

// Serves folder from this process on 127.0.0.1, every response sent at
// bytesPerSecond as a slow connection would, in pieces of pieceBytes:
// { url, close() }.
export async function serveSlowly(folder, bytesPerSecond, pieceBytes = 16384) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(folder, path.normalize(name));
    if (!file.startsWith(folder) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    const body = fs.readFileSync(file);
    response.writeHead(200, {
      'Content-Type': CONTENT_TYPES[path.extname(file)] || 'application/octet-stream',
      'Content-Length': body.length,
    });
    let sent = 0;
    const next = () => {
      if (response.destroyed) return;
      if (sent >= body.length) {
        response.end();
        return;
      }
      const piece = body.subarray(sent, sent + pieceBytes);
      sent += piece.length;
      response.write(piece);
      timer = setTimeout(next, (piece.length / bytesPerSecond) * 1000);
    };
    let timer = setTimeout(next, 0);
    response.on('close', () => clearTimeout(timer));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(resolve);
    }),
  };
}

// The browser named on the command line (--browser=NAME) or in
// PELTERWICK_BROWSER, else chromium.
export function browserFromArguments(argv = process.argv) {
  const given = argv.find((arg) => arg.startsWith('--browser='));
  const name = given ? given.split('=')[1] : process.env.PELTERWICK_BROWSER || 'chromium';
  if (!BROWSERS.includes(name)) throw new Error(`no browser ${name}: ${BROWSERS.join(' or ')}`);
  return name;
}
