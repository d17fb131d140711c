// A run of the browser driver (tools/web/browser.mjs) that is stopped
// half-way, for driver.test.mjs: starts a server and a browser with a page
// of the server's open, prints their process ids and the browser's own
// folder as one JSON line, and waits for a signal.
//
//   node tests/web/stopped_driver.mjs --browser=chromium|firefox

import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { browserFromArguments, launch, serve } from '../../tools/web/browser.mjs';

const PAGE_DIR = path.join(path.dirname(fileURLToPath(import.meta.url)), 'page');
const WAIT_MS = 1000;  // between looks at nothing: the process waits for its end

const server = await serve(PAGE_DIR);
const browser = await launch(browserFromArguments());
const tab = await browser.newTab(server.url);
await tab.waitForConsole(/^ready /, 15000);
process.stdout.write(JSON.stringify({ browser: browser.pid, server: server.pid, folder: browser.temp }) + '\n');
setInterval(() => {}, WAIT_MS);
