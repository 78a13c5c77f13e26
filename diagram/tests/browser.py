#!/usr/bin/env python3
"""synlint-diagram's pages as headless Chromium renders them.

  browser.py SYNLINT_DIAGRAM SOURCE_DIR SCRATCH_DIR

On the rendered page of every example grammar and of the hostile grammars of
wellformed.py: every label's bounding box lies inside its box, no two boxes of a diagram
overlap, every diagram lies inside its SVG's view box, and every link's target exists; the
dark colour scheme changes the colours. Then the rule expr of examples/expr.ebnf is
photographed into SCRATCH_DIR/diagram-expr.png; docs/diagram-expr.svg must be the diagram
the program draws now, so that docs/diagram-expr.png (shown in the README) cannot drift.
SYNLINT_UPDATE_GOLDEN=1 rewrites both files in docs/.

Chromium is driven over its DevTools pipe (file descriptors 3 and 4), with the standard
library only. It is looked for as $SYNLINT_CHROMIUM, then chromium, chromium-browser and
google-chrome on the path; without one the test is skipped (exit status 77), unless
SYNLINT_REQUIRE_BROWSER=1.
"""

import base64
import json
import os
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wellformed import hostile_grammars  # noqa: E402

CHECKS = r"""
(() => {
  const problems = [];
  const inside = (a, b) => a.x >= b.x - 0.01 && a.y >= b.y - 0.01 &&
      a.x + a.width <= b.x + b.width + 0.01 && a.y + a.height <= b.y + b.height + 0.01;
  const fmt = b => `${b.x.toFixed(1)},${b.y.toFixed(1)} ${b.width.toFixed(1)}x${b.height.toFixed(1)}`;
  let boxes = 0, labels = 0;
  const svgs = [...document.querySelectorAll('svg')];
  for (const svg of svgs) {
    const where = svg.getAttribute('aria-label');
    const vb = svg.viewBox.baseVal;
    const all = svg.getBBox();
    if (!inside(all, vb)) problems.push(`${where}: drawing ${fmt(all)} outside the view box ${fmt(vb)}`);
    for (const t of svg.querySelectorAll('text')) {
      const r = t.previousElementSibling;
      if (!r || r.tagName !== 'rect') { problems.push(`${where}: a label without its box`); continue; }
      const tb = t.getBBox(), rb = r.getBBox();
      if (!inside(tb, rb)) problems.push(`${where}: label ${JSON.stringify(t.textContent)} ${fmt(tb)} outside its box ${fmt(rb)}`);
      ++labels;
    }
    const rects = [...svg.querySelectorAll('rect')].map(r => r.getBBox()).sort((a, b) => a.x - b.x);
    boxes += rects.length;
    for (let i = 0; i < rects.length; ++i) {
      const a = rects[i];
      for (let j = i + 1; j < rects.length && rects[j].x < a.x + a.width; ++j) {
        const b = rects[j];
        if (b.y < a.y + a.height && a.y < b.y + b.height)
          problems.push(`${where}: boxes ${fmt(a)} and ${fmt(b)} overlap`);
      }
    }
  }
  let links = 0;
  for (const a of document.querySelectorAll('a')) {
    const href = a.getAttribute('href') || '';
    if (!href.startsWith('#') || !document.getElementById(href.slice(1))) problems.push(`link ${href} goes nowhere`);
    ++links;
  }
  return {problems: problems.slice(0, 40), count: problems.length, svgs: svgs.length,
          sections: document.querySelectorAll('section').length, boxes, labels, links};
})()
"""

COLOURS = r"""
(() => {
  const label = document.querySelector('svg text');
  const rect = document.querySelector('svg rect');
  return [getComputedStyle(document.body).backgroundColor, getComputedStyle(document.body).color,
          label ? getComputedStyle(label).fill : '', rect ? getComputedStyle(rect).stroke : ''].join(' / ');
})()
"""

# The page as narrow as the diagram, so that the picture has no empty half.
CLIP = r"""
(() => {
  const section = document.getElementById('expr').closest('section');
  const svg = section.querySelector('svg');
  document.body.style.maxWidth = `${Math.max(svg.getBoundingClientRect().width + 60, 480)}px`;
  const r = section.getBoundingClientRect();
  return {x: r.x + window.scrollX - 12, y: r.y + window.scrollY - 12, width: r.width + 24, height: r.height + 12};
})()
"""


def find_chromium():
    names = [os.environ.get("SYNLINT_CHROMIUM", ""), "chromium", "chromium-browser", "google-chrome"]
    for name in names:
        if name and shutil.which(name):
            return shutil.which(name)
    return None


class Browser:
    """One headless Chromium and one page in it, driven over the DevTools pipe."""

    def __init__(self, chromium, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()

        def child_fds():
            # the browser reads commands on fd 3 and answers on fd 4
            a = os.dup(to_browser_r)
            b = os.dup(from_browser_w)
            os.dup2(a, 3)
            os.dup2(b, 4)

        args = [chromium, "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--disable-extensions", "--mute-audio",
                "--hide-scrollbars", "--disable-dev-shm-usage", "--force-color-profile=srgb", "--font-render-hinting=none",
                f"--user-data-dir={profile}", "--remote-debugging-pipe", "about:blank"]
        # Chromium will not start as root with its sandbox; the project's users are not root
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        self.log = open(os.path.join(profile, "..", "chromium.log"), "wb")
        self.proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
                                     preexec_fn=child_fds, pass_fds=(3, 4))
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        self.call("Page.enable", session=True)

    def send(self, method, params, session):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        return self.next_id

    def receive(self, deadline):
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.from_browser], [], [], left)[0]:
                raise TimeoutError("Chromium did not answer")
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise EOFError("Chromium closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=False, timeout=60):
        wanted = self.send(method, params, session)
        deadline = time.monotonic() + timeout
        while True:
            message = self.receive(deadline)
            if message.get("id") == wanted:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})
            self.events.append(message)

    def wait_for(self, event, timeout=60):
        deadline = time.monotonic() + timeout
        while True:
            for i, message in enumerate(self.events):
                if message.get("method") == event:
                    del self.events[i]
                    return message
            self.events.append(self.receive(deadline))

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True}, session=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"script failed: {result['exceptionDetails']}")
        return result["result"]["value"]

    def open(self, path, scheme="light"):
        self.call("Emulation.setEmulatedMedia",
                  {"features": [{"name": "prefers-color-scheme", "value": scheme}]}, session=True)
        self.events.clear()
        self.call("Page.navigate", {"url": "file://" + os.path.abspath(path)}, session=True)
        self.wait_for("Page.loadEventFired")

    def close(self):
        try:
            self.call("Browser.close", timeout=10)
        except (TimeoutError, EOFError, RuntimeError, OSError):
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.log.close()


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", data[16:24])


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    tool, source, scratch = sys.argv[1:]
    chromium = find_chromium()
    if not chromium:
        print("no Chromium found (apt-get install chromium, or set SYNLINT_CHROMIUM)")
        return 1 if os.environ.get("SYNLINT_REQUIRE_BROWSER") == "1" else 77
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    grammars = sorted(os.path.join(source, "examples", f) for f in os.listdir(os.path.join(source, "examples")))
    grammars += hostile_grammars(scratch)
    failures = 0
    browser = Browser(chromium, tempfile.mkdtemp(prefix="profile-", dir=scratch))
    try:
        browser.call("Emulation.setDeviceMetricsOverride",
                     {"width": 1000, "height": 800, "deviceScaleFactor": 2, "mobile": False}, session=True)
        for n, grammar in enumerate(grammars):
            page = os.path.join(scratch, f"page-{n}.html")
            r = subprocess.run([tool, "-o", page, grammar], capture_output=True, timeout=120)
            if not os.path.exists(page):
                print(f"{grammar}: no page (exit {r.returncode}): {r.stdout[:200]!r}")
                failures += 1
                continue
            browser.open(page)
            v = browser.evaluate(CHECKS)
            name = os.path.relpath(grammar, source)
            print(f"{name}: {v['sections']} rules, {v['svgs']} diagrams, {v['boxes']} boxes, "
                  f"{v['labels']} labels, {v['links']} links, {v['count']} problems")
            for p in v["problems"]:
                print("   ", p)
            if v["count"] or v["svgs"] != v["sections"] or v["boxes"] != v["labels"]:
                failures += 1
        # the reader's colour scheme
        expr_page = os.path.join(scratch, "expr.html")
        subprocess.run([tool, "-o", expr_page, os.path.join(source, "examples", "expr.ebnf")], check=True)
        browser.open(expr_page, "dark")
        dark = browser.evaluate(COLOURS)
        browser.open(expr_page, "light")
        light = browser.evaluate(COLOURS)
        print(f"light: {light}\ndark:  {dark}")
        if any(a == b for a, b in zip(light.split(" / "), dark.split(" / "))):
            print("the dark colour scheme leaves a colour as it was")
            failures += 1
        # the picture in the README
        clip = browser.evaluate(CLIP)
        clip["scale"] = 1
        shot = browser.call("Page.captureScreenshot",
                            {"format": "png", "clip": clip, "captureBeyondViewport": True}, session=True)
        png = base64.b64decode(shot["data"])
    finally:
        browser.close()
    with open(os.path.join(scratch, "diagram-expr.png"), "wb") as f:
        f.write(png)
    size = png_size(png)
    expected = (round(clip["width"] * 2), round(clip["height"] * 2))
    if not size or abs(size[0] - expected[0]) > 2 or abs(size[1] - expected[1]) > 2 or len(png) < 2000:
        print(f"the screenshot is not a PNG of {expected}: {size}, {len(png)} bytes")
        failures += 1
    svg_dir = os.path.join(scratch, "svg")
    subprocess.run([tool, "--svg", svg_dir, os.path.join(source, "examples", "expr.ebnf")], check=True)
    with open(os.path.join(svg_dir, "expr.svg"), "rb") as f:
        svg = f.read()
    docs = os.path.join(source, "docs")
    if os.environ.get("SYNLINT_UPDATE_GOLDEN") == "1":
        with open(os.path.join(docs, "diagram-expr.png"), "wb") as f:
            f.write(png)
        with open(os.path.join(docs, "diagram-expr.svg"), "wb") as f:
            f.write(svg)
        print("rewrote docs/diagram-expr.png and docs/diagram-expr.svg")
    else:
        try:
            with open(os.path.join(docs, "diagram-expr.svg"), "rb") as f:
                kept = f.read()
            with open(os.path.join(docs, "diagram-expr.png"), "rb") as f:
                kept_png = f.read()
        except OSError as e:
            kept, kept_png = b"", b""
            print(e)
        if kept != svg or not png_size(kept_png):
            print("docs/diagram-expr.svg or .png is not the diagram drawn now: "
                  "rerun this test with SYNLINT_UPDATE_GOLDEN=1 and look at the picture")
            failures += 1
    print("browser checks passed" if failures == 0 else f"{failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
