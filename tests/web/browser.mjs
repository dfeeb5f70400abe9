// Headless Chromium driven through its DevTools protocol over a pipe, and a static file server for
// the page: what the page's tests and measurements run in.
import { spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';

const CHROMIUM = process.env.EMBERFLOW_CHROMIUM || '/usr/bin/chromium';

// Serves folder on a port the system picks, with python3's http.server; resolves to its address,
// and the requests it has answered so far ({ path, status }, from its log).
export function serve(folder) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', folder], {
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let seen = '';
    server.stdout.on('data', (chunk) => {
      seen += chunk;
      const match = /port (\d+)/.exec(seen);
      if (match) {
        server.stdout.removeAllListeners('data');
        server.stdout.resume();
        resolve({ url: `http://127.0.0.1:${match[1]}/`, close: () => server.kill(), requests });
      }
    });
    const requests = [];
    let log = '';
    server.stderr.on('data', (chunk) => {
      log += chunk;
      const lines = log.split('\n');
      log = lines.pop();
      for (const line of lines) {
        const match = /"[A-Z]+ (\S+) HTTP\/[\d.]+" (\d{3})/.exec(line);
        if (match) requests.push({ path: match[1], status: Number(match[2]) });
      }
    });
    server.on('exit', (code) => reject(new Error(`http.server ended with ${code} before it served`)));
  });
}

// A headless Chromium with a fresh profile, and extraArgs on its command line; its protocol runs
// over file descriptors 3 and 4.
export class Browser {
  static async launch(extraArgs = []) {
    const profile = mkdtempSync(join(tmpdir(), 'emberflow-chromium-'));
    const args = [
      '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
      '--remote-debugging-pipe', '--mute-audio', ...extraArgs, 'about:blank',
    ];
    if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
    const child = spawn(CHROMIUM, args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    child.stderr.resume();
    const browser = new Browser(child, profile);
    await browser.send('Target.setDiscoverTargets', { discover: false });
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.exited = false;
    let buffered = Buffer.alloc(0);
    child.stdio[4].on('data', (chunk) => {
      buffered = Buffer.concat([buffered, chunk]);
      for (let end; (end = buffered.indexOf(0)) >= 0; ) {
        const message = JSON.parse(buffered.subarray(0, end).toString('utf8'));
        buffered = buffered.subarray(end + 1);
        this.receive(message);
      }
    });
    child.on('exit', (code, signal) => {
      this.exited = true;
      for (const { reject } of this.pending.values()) reject(new Error(`chromium ended (${code ?? signal})`));
      this.pending.clear();
    });
  }

  receive(message) {
    if (message.id !== undefined) {
      const waiting = this.pending.get(message.id);
      this.pending.delete(message.id);
      if (!waiting) return;
      if (message.error) waiting.reject(new Error(`${waiting.method}: ${message.error.message}`));
      else waiting.resolve(message.result);
    } else {
      for (const listener of this.listeners) listener(message);
    }
  }

  send(method, params = {}, sessionId = undefined) {
    if (this.exited) return Promise.reject(new Error('chromium has ended'));
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, method });
      this.child.stdio[3].write(`${JSON.stringify(message)}\0`);
    });
  }

  // A new tab of width x height CSS pixels, scale device pixels to a CSS pixel, showing url.
  async open(url, width = 1000, height = 500, scale = 1) {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, targetId, sessionId);
    await page.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: scale, mobile: false });
    await page.send('Page.enable');
    await page.send('Page.navigate', { url });
    return page;
  }

  async close() {
    if (!this.exited) {
      const ended = new Promise((resolve) => this.child.once('exit', resolve));
      this.send('Browser.close').catch(() => {});
      await ended;
    }
    rmSync(this.profile, { recursive: true, force: true });
  }
}

export class Page {
  constructor(browser, targetId, sessionId) {
    this.browser = browser;
    this.targetId = targetId;
    this.sessionId = sessionId;
    this.performanceOn = false;
  }

  send(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }

  // The value of a JavaScript expression in the page (promises awaited).
  async evaluate(expression) {
    const { result, exceptionDetails } = await this.send('Runtime.evaluate', {
      expression, awaitPromise: true, returnByValue: true,
    });
    if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
    return result.value;
  }

  // Waits until expression is true in the page, checking on every animation frame; fails with
  // what on a deadline far beyond any normal run, so only a page that never gets there fails.
  async waitFor(expression, what, deadlineMs = 120000) {
    const ok = await this.evaluate(`new Promise((resolve) => {
      const until = performance.now() + ${deadlineMs};
      const check = () => {
        let value = false;
        try { value = (${expression}); } catch (error) {}
        if (value) resolve(true);
        else if (performance.now() > until) resolve(false);
        else setTimeout(check, 20);
      };
      check();
    })`);
    if (!ok) throw new Error(`the page never got to: ${what}`);
  }

  // The demo's frames a second (window.emberflow.frames) over ms of animation frames.
  frameRate(ms) {
    return this.evaluate(`new Promise((resolve) => {
      let start = null;
      const tick = (time) => {
        if (!start) start = { time, frames: emberflow.frames };
        if (time - start.time >= ${ms}) resolve((emberflow.frames - start.frames) * 1000 / (time - start.time));
        else requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    })`);
  }

  // The page's main-thread task time so far, in seconds of thread time (Performance.getMetrics'
  // TaskDuration); the first call starts the count.
  async taskSeconds() {
    if (!this.performanceOn) await this.send('Performance.enable', { timeDomain: 'threadTicks' });
    this.performanceOn = true;
    const { metrics } = await this.send('Performance.getMetrics');
    return metrics.find((m) => m.name === 'TaskDuration').value;
  }

  async screenshot() {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    return Buffer.from(data, 'base64');
  }

  async close() {
    await this.browser.send('Target.closeTarget', { targetId: this.targetId });
  }
}

// An 8-bit RGB, RGBA or indexed PNG, not interlaced (as Chromium writes its screenshots and
// emberflow-record its frames), as RGB pixels.
export function decodePng(png) {
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  let palette = null;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const [depth, colour, , , interlace] = body.subarray(8, 13);
      channels = { 2: 3, 3: 1, 6: 4 }[colour];
      if (depth !== 8 || !channels || interlace) throw new Error('decodePng: only 8-bit RGB, RGBA or indexed');
    } else if (type === 'PLTE') {
      palette = body;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  if (channels === 1 && !palette) throw new Error('decodePng: an indexed PNG without its palette');
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? rows[y * stride + x - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      let predictor = 0;
      if (filter === 1) predictor = a;
      else if (filter === 2) predictor = b;
      else if (filter === 3) predictor = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rows[y * stride + x] = (line[x] + predictor) & 255;
    }
  }
  const pixel = (x, y) => {
    if (channels === 1) {
      const entry = 3 * rows[y * stride + x];
      return [palette[entry], palette[entry + 1], palette[entry + 2]];
    }
    const i = y * stride + x * channels;
    return [rows[i], rows[i + 1], rows[i + 2]];
  };
  return { width, height, pixel };
}

// Processor seconds used so far by the process pid and all its descendants, from /proc.
export function treeSeconds(pid) {
  const stats = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      // pid (command) state ppid ... utime stime: the fields after the command's closing parenthesis.
      const text = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
      stats.push({ pid: Number(name), ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) });
    } catch (error) {
      // The process ended while the list was read.
    }
  }
  const inTree = new Set([pid]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const { pid: p, ppid } of stats)
      if (inTree.has(ppid) && !inTree.has(p)) {
        inTree.add(p);
        grew = true;
      }
  }
  return stats.filter(({ pid: p }) => inTree.has(p)).reduce((sum, { ticks }) => sum + ticks, 0) / 100;
}
