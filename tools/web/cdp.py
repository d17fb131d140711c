#!/usr/bin/env python3
"""Drives headless Chromium through its DevTools protocol, for the web
game's tests: starts the browser on a fresh profile, opens pages, collects
their console lines and uncaught exceptions, waits for a console line with
a deadline, clicks at a point, takes screenshots, reloads, opens more tabs,
resizes the window and evaluates JavaScript. Python's standard library
only: the websocket's handshake and framing are written out here.

    with Browser() as browser:
        tab = browser.open("http://127.0.0.1:8000/")
        tab.wait_for_console(r"Save loaded!", timeout=10)
        tab.click(480, 270)
        tab.screenshot("frame.png")
        Png("frame.png").pixel(10, 10)

The browser is Debian's chromium, or the one PELTERWICK_CHROMIUM names;
it is ended by its own process id.
"""

import base64
import hashlib
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import tempfile
import time
import urllib.parse
import urllib.request
import zlib

# How long the browser may take to open its debugging port, in seconds.
START_TIMEOUT_S = 30.0
# How long a protocol command may take to answer, in seconds.
COMMAND_TIMEOUT_S = 30.0
# How long the browser may take to end once asked, in seconds.
STOP_TIMEOUT_S = 5.0
# The window's size at start, in CSS pixels.
DEFAULT_WINDOW = (960, 540)

# Headless with WebGL drawn in software (SwiftShader), on a fresh profile
# that asks nothing and reaches out to no one: without the networking
# flags, Chromium tries hosts a closed network refuses.
CHROMIUM_FLAGS = [
    "--headless=new",
    "--enable-unsafe-swiftshader",
    "--use-angle=swiftshader",
    "--no-first-run",
    "--no-default-browser-check",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--disable-quic",
    "--disable-features=Translate,MediaRouter,OptimizationHints",
    "--disable-renderer-backgrounding",
    "--disable-background-timer-throttling",
    "--password-store=basic",
    "--remote-debugging-address=127.0.0.1",
    "--remote-debugging-port=0",
]

_WS_GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"


class Png:
    """A PNG screenshot's pixels (8-bit RGB or RGBA, not interlaced: what
    Chromium writes), read with zlib alone."""

    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        if data[:8] != b"\x89PNG\r\n\x1a\n":
            raise ValueError(path + " is not a PNG file")
        pos = 8
        compressed = b""
        while pos < len(data):
            (length,) = struct.unpack("!I", data[pos:pos + 4])
            kind = data[pos + 4:pos + 8]
            body = data[pos + 8:pos + 8 + length]
            pos += 12 + length
            if kind == b"IHDR":
                self.width, self.height, depth, color, _, _, interlace = struct.unpack("!IIBBBBB", body)
                if depth != 8 or color not in (2, 6) or interlace:
                    raise ValueError(f"{path}: PNG kind not read here (depth {depth}, colour {color})")
                self.channels = 3 if color == 2 else 4
            elif kind == b"IDAT":
                compressed += body
            elif kind == b"IEND":
                break
        raw = zlib.decompress(compressed)
        stride = self.width * self.channels
        rows = []
        previous = bytearray(stride)
        bpp = self.channels
        for y in range(self.height):
            start = y * (stride + 1)
            kind = raw[start]
            row = bytearray(raw[start + 1:start + 1 + stride])
            for i in range(stride):
                left = row[i - bpp] if i >= bpp else 0
                up = previous[i]
                corner = previous[i - bpp] if i >= bpp else 0
                if kind == 1:
                    row[i] = (row[i] + left) & 0xFF
                elif kind == 2:
                    row[i] = (row[i] + up) & 0xFF
                elif kind == 3:
                    row[i] = (row[i] + ((left + up) >> 1)) & 0xFF
                elif kind == 4:
                    guess = left + up - corner
                    pa, pb, pc = abs(guess - left), abs(guess - up), abs(guess - corner)
                    nearest = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                    row[i] = (row[i] + nearest) & 0xFF
            rows.append(bytes(row))
            previous = row
        self.rows = rows

    def pixel(self, x, y):
        """(red, green, blue) at (x, y)."""
        i = x * self.channels
        return tuple(self.rows[y][i:i + 3])


class CdpError(Exception):
    """The browser refused a command, closed, or a wait ran out."""


def find_chromium():
    """The browser to drive: PELTERWICK_CHROMIUM, else chromium on PATH."""
    named = os.environ.get("PELTERWICK_CHROMIUM")
    if named:
        return named
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    raise CdpError("no chromium on PATH (set PELTERWICK_CHROMIUM)")


class WebSocket:
    """A client websocket (RFC 6455) over a plain TCP connection: text
    messages out, whole messages in, pings answered."""

    def __init__(self, url, timeout=COMMAND_TIMEOUT_S):
        parts = urllib.parse.urlsplit(url)
        if parts.scheme != "ws":
            raise CdpError("not a ws:// address: " + url)
        self.sock = socket.create_connection((parts.hostname, parts.port or 80), timeout=timeout)
        self.buffer = b""
        key = base64.b64encode(os.urandom(16)).decode()
        path = parts.path + ("?" + parts.query if parts.query else "")
        request = (
            f"GET {path} HTTP/1.1\r\n"
            f"Host: {parts.hostname}:{parts.port}\r\n"
            "Upgrade: websocket\r\n"
            "Connection: Upgrade\r\n"
            f"Sec-WebSocket-Key: {key}\r\n"
            "Sec-WebSocket-Version: 13\r\n\r\n"
        )
        self.sock.sendall(request.encode())
        while b"\r\n\r\n" not in self.buffer:
            self._fill(time.monotonic() + timeout)
        head, self.buffer = self.buffer.split(b"\r\n\r\n", 1)
        lines = head.decode("latin-1").split("\r\n")
        if not lines[0].startswith("HTTP/1.1 101"):
            raise CdpError("websocket refused: " + lines[0])
        headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
        expected = base64.b64encode(hashlib.sha1((key + _WS_GUID).encode()).digest()).decode()
        if headers.get("sec-websocket-accept") != expected:
            raise CdpError("websocket handshake answered with the wrong key")

    def _fill(self, deadline):
        """Reads more bytes into the buffer before the deadline."""
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            raise TimeoutError("websocket read timed out")
        self.sock.settimeout(remaining)
        chunk = self.sock.recv(65536)
        if not chunk:
            raise CdpError("the browser closed the connection")
        self.buffer += chunk

    def _take(self, count, deadline):
        while len(self.buffer) < count:
            self._fill(deadline)
        data, self.buffer = self.buffer[:count], self.buffer[count:]
        return data

    def _send_frame(self, opcode, payload):
        # Every frame a client sends is masked.
        header = bytes([0x80 | opcode])
        length = len(payload)
        if length < 126:
            header += bytes([0x80 | length])
        elif length < 1 << 16:
            header += bytes([0x80 | 126]) + struct.pack("!H", length)
        else:
            header += bytes([0x80 | 127]) + struct.pack("!Q", length)
        mask = os.urandom(4)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.sock.sendall(header + mask + masked)

    def send(self, text):
        self._send_frame(0x1, text.encode())

    def receive(self, deadline):
        """The next whole message as text; TimeoutError past the deadline."""
        message = b""
        while True:
            first, second = self._take(2, deadline)
            opcode = first & 0x0F
            length = second & 0x7F
            if length == 126:
                (length,) = struct.unpack("!H", self._take(2, deadline))
            elif length == 127:
                (length,) = struct.unpack("!Q", self._take(8, deadline))
            mask = self._take(4, deadline) if second & 0x80 else None
            payload = self._take(length, deadline)
            if mask:
                payload = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
            if opcode == 0x9:  # ping
                self._send_frame(0xA, payload)
                continue
            if opcode == 0xA:  # pong
                continue
            if opcode == 0x8:  # close
                raise CdpError("the browser closed the connection")
            message += payload
            if first & 0x80:  # the last fragment
                return message.decode("utf-8", "replace")

    def close(self):
        try:
            self._send_frame(0x8, b"")
        except OSError:
            pass
        self.sock.close()


class Tab:
    """One page target: its commands, and what it printed and threw."""

    def __init__(self, browser, target):
        self.browser = browser
        self.target_id = target["id"]
        self.ws = WebSocket(target["webSocketDebuggerUrl"])
        self.next_id = 0
        self.console = []     # (kind, text) of every console line, in order
        self.exceptions = []  # text of every uncaught exception, in order
        self.events = []      # every other event, as (method, params)
        self.send("Runtime.enable")
        self.send("Page.enable")
        self.send("Log.enable")

    def _handle_event(self, message):
        method = message.get("method")
        params = message.get("params", {})
        if method == "Runtime.consoleAPICalled":
            texts = []
            for arg in params.get("args", []):
                if "value" in arg:
                    value = arg["value"]
                    texts.append(value if isinstance(value, str) else json.dumps(value))
                else:
                    texts.append(arg.get("description", arg.get("type", "")))
            self.console.append((params.get("type", "log"), " ".join(texts)))
        elif method == "Runtime.exceptionThrown":
            details = params.get("exceptionDetails", {})
            exception = details.get("exception", {})
            self.exceptions.append(exception.get("description") or details.get("text", "exception"))
        elif method == "Log.entryAdded":
            entry = params.get("entry", {})
            self.console.append(("browser-" + entry.get("level", "info"), entry.get("text", "")))
        else:
            self.events.append((method, params))

    def _pump(self, deadline):
        """Reads one message and handles it; returns it."""
        message = json.loads(self.ws.receive(deadline))
        if "method" in message:
            self._handle_event(message)
        return message

    def send(self, method, params=None, timeout=COMMAND_TIMEOUT_S):
        """Sends a command and returns its result, taking in the events
        that arrive meanwhile."""
        self.next_id += 1
        command_id = self.next_id
        self.ws.send(json.dumps({"id": command_id, "method": method, "params": params or {}}))
        deadline = time.monotonic() + timeout
        while True:
            try:
                message = self._pump(deadline)
            except TimeoutError:
                raise CdpError(f"{method} had no answer within {timeout} s") from None
            if message.get("id") == command_id:
                if "error" in message:
                    raise CdpError(f"{method}: {message['error'].get('message')}")
                return message.get("result", {})

    def poll(self, seconds):
        """Takes in the events that arrive within this many seconds."""
        deadline = time.monotonic() + seconds
        try:
            while True:
                self._pump(deadline)
        except TimeoutError:
            pass

    def wait_for_console(self, pattern, timeout=10.0, start=0):
        """The first console line from index start on that matches the
        regular expression; waits for it until the deadline. Returns the
        line's text; CdpError with everything printed when none came."""
        regex = re.compile(pattern)
        deadline = time.monotonic() + timeout
        while True:
            for _, text in self.console[start:]:
                if regex.search(text):
                    return text
            try:
                self._pump(deadline)
            except TimeoutError:
                lines = "\n".join(f"  [{kind}] {text}" for kind, text in self.console)
                thrown = "\n".join("  " + text for text in self.exceptions)
                raise CdpError(
                    f"no console line matching {pattern!r} within {timeout} s; printed:\n{lines}"
                    + (f"\nthrown:\n{thrown}" if thrown else "")
                ) from None

    def wait_for(self, expression, timeout=10.0, interval=0.05):
        """Evaluates the expression until it is truthy (events taken in
        between); returns its value, or CdpError at the deadline."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() >= deadline:
                raise CdpError(f"{expression!r} still false after {timeout} s")
            self.poll(interval)

    def evaluate(self, expression, await_promise=True):
        """The value of a JavaScript expression in the page (promises
        awaited); CdpError when it throws."""
        result = self.send("Runtime.evaluate", {
            "expression": expression,
            "returnByValue": True,
            "awaitPromise": await_promise,
        })
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            raise CdpError("evaluation threw: " + (details.get("exception", {}).get("description")
                                                   or details.get("text", "")))
        return result.get("result", {}).get("value")

    def wait_for_event(self, method, start=0, timeout=COMMAND_TIMEOUT_S):
        """The parameters of the first event of this kind from index start
        of the events on; waits for it until the deadline."""
        deadline = time.monotonic() + timeout
        while True:
            for name, params in self.events[start:]:
                if name == method:
                    return params
            try:
                self._pump(deadline)
            except TimeoutError:
                raise CdpError(f"no {method} within {timeout} s") from None

    def navigate(self, url):
        """Opens url in the tab; returns once its document has been parsed."""
        start = len(self.events)
        result = self.send("Page.navigate", {"url": url})
        if result.get("errorText"):
            raise CdpError(f"{url}: {result['errorText']}")
        self.wait_for_event("Page.domContentEventFired", start)

    def reload(self):
        """Reloads the page; its console lines start again from empty.
        Returns once the new document has been parsed."""
        self.console.clear()
        self.exceptions.clear()
        start = len(self.events)
        self.send("Page.reload", {"ignoreCache": True})
        self.wait_for_event("Page.domContentEventFired", start)

    def click(self, x, y, button="left"):
        """A press and a release at (x, y) in CSS pixels of the page."""
        self.send("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": x, "y": y})
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent", {
                "type": kind, "x": x, "y": y, "button": button, "buttons": 1 if kind == "mousePressed" else 0,
                "clickCount": 1,
            })

    def screenshot(self, path):
        """The page as it is drawn now, as a PNG file at path."""
        data = self.send("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))
        return path

    def resize(self, width, height):
        """Gives the tab's browser window this size in CSS pixels, as a
        player dragging its corner would."""
        window = self.send("Browser.getWindowForTarget", {"targetId": self.target_id})
        self.send("Browser.setWindowBounds", {
            "windowId": window["windowId"],
            "bounds": {"width": width, "height": height, "windowState": "normal"},
        })

    def bring_to_front(self):
        """Makes this the tab shown in its window; the others are hidden
        (and their pages' animation frames stop)."""
        self.send("Page.bringToFront")

    def set_viewport(self, width, height):
        """Makes the page's viewport exactly width x height CSS pixels at
        one device pixel each, whatever the window's frame takes."""
        self.send("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False,
        })

    def close(self):
        self.ws.close()
        try:
            self.browser.http("/json/close/" + self.target_id)
        except CdpError:
            pass


class Browser:
    """Headless Chromium on a fresh profile of its own (or the one given,
    which is kept), with its debugging port on 127.0.0.1."""

    def __init__(self, window=DEFAULT_WINDOW, profile=None, chromium=None, extra_flags=()):
        self.temp = tempfile.mkdtemp(prefix="pelterwick-chromium-")
        self.profile = profile or os.path.join(self.temp, "profile")
        os.makedirs(self.profile, exist_ok=True)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        if os.path.exists(port_file):
            os.remove(port_file)  # a browser before this one wrote it
        flags = list(CHROMIUM_FLAGS)
        flags.append(f"--user-data-dir={self.profile}")
        flags.append(f"--window-size={window[0]},{window[1]}")
        # Chromium's sandbox does not start as root; every other user keeps it.
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            flags.append("--no-sandbox")
        flags.extend(extra_flags)
        self.log_path = os.path.join(self.temp, "chromium.log")
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen(
            [chromium or find_chromium(), *flags, "about:blank"],
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        self.tabs = []
        try:
            self.port = self._read_port(port_file)
        except Exception:
            self.close()
            raise

    def _read_port(self, port_file):
        deadline = time.monotonic() + START_TIMEOUT_S
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise CdpError(f"chromium ended at start (code {self.process.returncode}); "
                               f"its output: {self.log_path}")
            try:
                with open(port_file) as f:
                    first = f.readline().strip()
                if first.isdigit():
                    return int(first)
            except FileNotFoundError:
                pass
            time.sleep(0.05)
        raise CdpError(f"chromium opened no debugging port within {START_TIMEOUT_S} s")

    def http(self, path, method="GET"):
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", method=method)
        try:
            with urllib.request.urlopen(request, timeout=COMMAND_TIMEOUT_S) as answer:
                body = answer.read().decode()
        except OSError as error:
            raise CdpError(f"{path}: {error}") from None
        try:
            return json.loads(body)
        except ValueError:
            return body

    def open(self, url):
        """A new tab showing url. The tab listens before the page loads, so
        that it hears the page's first lines too."""
        target = self.http("/json/new?about:blank", method="PUT")
        tab = Tab(self, target)
        self.tabs.append(tab)
        tab.navigate(url)
        return tab

    def version(self):
        return self.http("/json/version").get("Browser", "")

    def close(self):
        """Ends the browser (asked through the protocol, then by its own
        process id if it does not go) and removes what it made (but a
        profile that was given)."""
        for tab in self.tabs:
            try:
                tab.ws.close()
            except OSError:
                pass
        self.tabs = []
        if self.process.poll() is None:
            self._ask_to_close()
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=STOP_TIMEOUT_S)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()
        shutil.rmtree(self.temp, ignore_errors=True)

    def _ask_to_close(self):
        """Asks the browser to quit as a player quitting it would: it runs
        the pages' unload handlers and writes its storage to the profile,
        which a SIGTERM does not always let it finish. Waits for it to end."""
        try:
            ws = WebSocket(self.http("/json/version")["webSocketDebuggerUrl"])
            ws.send(json.dumps({"id": 1, "method": "Browser.close"}))
            ws.close()
            self.process.wait(timeout=STOP_TIMEOUT_S)
        except (CdpError, OSError, KeyError, TypeError, subprocess.TimeoutExpired):
            pass  # ended by its process id instead

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


def main():
    import argparse

    parser = argparse.ArgumentParser(description="Open a page in headless Chromium and report on it.")
    parser.add_argument("url")
    parser.add_argument("--wait", help="regular expression of a console line to wait for")
    parser.add_argument("--timeout", type=float, default=10.0)
    parser.add_argument("--screenshot", help="PNG file to write once the line came")
    parser.add_argument("--size", default=f"{DEFAULT_WINDOW[0]}x{DEFAULT_WINDOW[1]}")
    args = parser.parse_args()
    width, height = (int(v) for v in args.size.split("x"))
    with Browser(window=(width, height)) as browser:
        tab = browser.open(args.url)
        if args.wait:
            tab.wait_for_console(args.wait, timeout=args.timeout)
        else:
            tab.poll(args.timeout)
        if args.screenshot:
            tab.screenshot(args.screenshot)
        print(browser.version())
        for kind, text in tab.console:
            print(f"[{kind}] {text}")
        for text in tab.exceptions:
            print(f"[exception] {text}")
        return 1 if tab.exceptions else 0


if __name__ == "__main__":
    raise SystemExit(main())
