// The web page in headless Chromium: its traces against emberflow-record's, its pace, its picture,
// keys, the missing image and dropped pictures. Run by tools/check after the native build and
// tools/web build (EMBERFLOW_SITE and EMBERFLOW_BUILD name other folders).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { deflateSync } from 'node:zlib';

import { Browser, decodePng, serve } from './browser.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const site = resolve(root, process.env.EMBERFLOW_SITE || 'build-web/site');
const build = resolve(root, process.env.EMBERFLOW_BUILD || 'build');
const testImage = join(root, 'tests/data/test-image.dat');
const RETRACE_RATE = 125875 / 1796;

let folder;
let server;
let browser;

before(async () => {
  // site/: the page with the test image beside it; missing/: the page without fire.dat.
  folder = mkdtempSync(join(tmpdir(), 'emberflow-web-'));
  cpSync(site, join(folder, 'site'), { recursive: true });
  cpSync(testImage, join(folder, 'site/test-image.dat'));
  cpSync(site, join(folder, 'missing'), { recursive: true, filter: (path) => !path.endsWith('fire.dat') });
  server = await serve(folder);
  browser = await Browser.launch();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

function recorderTrace(args) {
  const out = join(folder, 'recorder-trace.txt');
  execFileSync(join(build, 'emberflow-record'), [...args, '--trace', out], { stdio: ['ignore', 'ignore', 'inherit'] });
  return readFileSync(out, 'utf8');
}

// The test mode's URL for the recorder's --frames, --key and --image arguments.
function testModeUrl(args, image) {
  const keys = [];
  let frames = 700;
  for (let i = 0; i < args.length; i += 2) {
    if (args[i] === '--frames') frames = args[i + 1];
    if (args[i] === '--key') keys.push(args[i + 1]);
  }
  return `${server.url}site/index.html?frames=${frames}&keys=${keys.join(',')}&image=${image}`;
}

async function pageTrace(page) {
  await page.waitFor(`document.title === 'emberflow: done'`, 'the end of the test run');
  return page.evaluate(`document.getElementById('trace').textContent`);
}

// The first line where two traces differ, for a message that says more than "not equal".
function sameLines(actual, expected, what) {
  const a = actual.split('\n');
  const e = expected.split('\n');
  for (let i = 0; i < Math.max(a.length, e.length); ++i)
    assert.equal(a[i], e[i], `${what}: line ${i + 1} differs`);
}

// The golden runs (tests/golden/runs.txt: a name and emberflow-record's arguments a line).
function goldenRuns() {
  return readFileSync(join(root, 'tests/golden/runs.txt'), 'utf8').split('\n')
    .filter((line) => line.trim() && !line.startsWith('#'))
    .map((line) => line.trim().split(/\s+/).slice(1));
}

test('the test mode writes the recorder trace line for line', async () => {
  const runs = goldenRuns();
  assert.ok(runs.some((args) => args.includes('--key')), 'a golden run with keys that end it');
  for (const args of runs) {
    const expected = recorderTrace([...args, '--image', testImage]);
    const page = await browser.open(testModeUrl(args, 'test-image.dat'));
    const actual = await pageTrace(page);
    await page.close();
    assert.ok(expected.length > 0);
    sameLines(actual, expected, args.join(' '));
  }
});

test('the demo runs at 70.086 frames a second by the page clock', async () => {
  const page = await browser.open(`${server.url}site/`);
  await page.waitFor(`emberflow.phase === 'frames' && emberflow.frames > 0`, 'the first frames');
  // Five seconds of animation frames in which the page was never held up for longer than the
  // display may fall behind (a loaded machine can stall a tab; such a window is measured again).
  const measured = await page.evaluate(`new Promise((resolve) => {
    let start = null, last = null, windows = 0;
    const tick = (time) => {
      if (start && time - last > 90) start = null;
      if (!start) { start = { time, frames: emberflow.frames }; ++windows; }
      last = time;
      if (time - start.time >= 5000) resolve({ rate: (emberflow.frames - start.frames) * 1000 / (time - start.time), windows });
      else if (windows > 20) resolve({ rate: 0, windows });
      else requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  })`);
  await page.close();
  assert.ok(Math.abs(measured.rate - RETRACE_RATE) <= RETRACE_RATE * 0.01,
    `${measured.rate.toFixed(3)} frames a second (after ${measured.windows} windows)`);
});

test('after the tab was hidden the demo goes on without racing through the frames it missed', async () => {
  const page = await browser.open(`${server.url}site/`);
  await page.waitFor(`emberflow.phase === 'frames' && emberflow.frames > 10`, 'the first frames');
  // Each animation frame's time and frame count; hidden, the page has none.
  await page.evaluate(`window.ticks = []; (function tick(time) {
    ticks.push([time, emberflow.frames]);
    requestAnimationFrame(tick);
  })(performance.now())`);
  const { windowId } = await browser.send('Browser.getWindowForTarget', { targetId: page.targetId });
  await browser.send('Browser.setWindowBounds', { windowId, bounds: { windowState: 'minimized' } });
  await page.waitFor(`document.visibilityState === 'hidden' && performance.now() - ticks[ticks.length - 1][0] > 1000`,
    'a second hidden');
  await browser.send('Browser.setWindowBounds', { windowId, bounds: { windowState: 'normal' } });
  const count = await page.evaluate('ticks.length');
  await page.waitFor(`ticks.length > ${count} + 5`, 'animation frames again');
  const gap = await page.evaluate(`(() => {
    let widest = { ms: 0, frames: 0 };
    for (let i = 1; i < ticks.length; ++i)
      if (ticks[i][0] - ticks[i - 1][0] > widest.ms) widest = { ms: ticks[i][0] - ticks[i - 1][0], frames: ticks[i][1] - ticks[i - 1][1] };
    return widest;
  })()`);
  await page.close();
  // A hidden page has at most an animation frame a second. Over 35 retraces went by in the widest
  // gap; the display's catch-up (7 retraces) bounds what is run after it.
  assert.ok(gap.ms >= 500, `the widest gap between animation frames was ${gap.ms} ms`);
  assert.ok(gap.frames <= 8, `${gap.frames} frames ran in the first animation frame after ${gap.ms.toFixed(0)} ms hidden`);
});

function isBlack([r, g, b]) {
  return r === 0 && g === 0 && b === 0;
}

test('the picture is fire in the middle and black at the sides', async () => {
  const page = await browser.open(`${server.url}site/`, 1000, 500);
  await page.waitFor(`emberflow.frames >= 300`, '300 frames');
  const shot = decodePng(await page.screenshot());
  await page.close();
  // The 4:3 picture is 667 x 500 in the middle; its outer quarters are the screen's black sides.
  let fire = 0;
  for (let y = 0; y < shot.height; y += 2)
    for (let x = 340; x < 660; x += 2) {
      const [r, g, b] = shot.pixel(x, y);
      if (r > 180 && r >= g && g >= b && r - b > 100) ++fire;
    }
  assert.ok(fire > 1000, `${fire} fire-coloured pixels in the middle`);
  for (const x of [0, 100, 250, 320, 680, 750, 900, 999])
    for (let y = 0; y < shot.height; ++y) assert.ok(isBlack(shot.pixel(x, y)), `pixel ${x}, ${y} is not black`);
});

test('enlarged by whole numbers, the picture is the recorder\'s frame pixel for pixel', async () => {
  // 1600 x 1200 is 5 times the screen across and 6 times down: the canvas keeps the screen's
  // 320 x 200 and the browser enlarges it without smoothing, so each of the screen's pixels is a
  // block of 5 x 6 in the colour emberflow-record gives it.
  const frames = 300;
  const pngs = mkdtempSync(join(folder, 'png-'));
  execFileSync(join(build, 'emberflow-record'), ['--frames', `${frames}`, '--image', testImage, '--png', pngs,
    '--every', `${frames}`], { stdio: ['ignore', 'ignore', 'inherit'] });
  const expected = decodePng(readFileSync(join(pngs, `frame-000${frames}.png`)));
  const page = await browser.open(testModeUrl(['--frames', frames], 'test-image.dat'), 1600, 1200);
  await pageTrace(page);
  const shot = decodePng(await page.screenshot());
  await page.close();
  assert.deepEqual([expected.width, expected.height, shot.width, shot.height], [320, 200, 1600, 1200]);
  let lit = 0;
  for (let y = 0; y < 1200; ++y)
    for (let x = 0; x < 1600; ++x) {
      const want = expected.pixel(Math.floor(x / 5), Math.floor(y / 6));
      assert.deepEqual(shot.pixel(x, y), want, `pixel ${x}, ${y}`);
      if (!isBlack(want)) ++lit;
    }
  assert.ok(lit > 100000, `${lit} lit pixels`);
});

test('the canvas has the screen\'s pixels along a whole multiple and the area\'s blocks along the rest', async () => {
  // CSS width x height, device pixel ratio, and the canvas: a block is a CSS pixel's worth of
  // whole device pixels; 480 x 360 at 2 is 960 x 720 device pixels, 3 times the screen across.
  const cases = [[1280, 960, 1, 320, 960], [1280, 960, 2, 320, 960], [1600, 1200, 2, 320, 200],
    [480, 360, 2, 320, 360], [1280, 960, 1.5, 320, 1440], [1000, 600, 3, 800, 200]];
  for (const [width, height, scale, canvasWidth, canvasHeight] of cases) {
    const page = await browser.open(`${server.url}site/`, width, height, scale);
    await page.waitFor(`emberflow.frames > 1`, 'the first frames');
    const size = await page.evaluate(`[document.getElementById('screen').width, document.getElementById('screen').height]`);
    await page.close();
    assert.deepEqual(size, [canvasWidth, canvasHeight], `${width} x ${height} at ${scale}`);
  }
});

test('painted frame by frame where it changed, the picture is the one painted whole, at either device pixel ratio', async () => {
  // The test mode draws every frame's changed part; a new size of the area has all of it painted
  // again. 1280 x 960 is 4.8 times the screen down, so the changed parts reach into rows blended
  // from two of the screen's. At a device pixel ratio of 2 the picture is made in blocks of 2 x 2
  // device pixels: the same picture as at 1, each of its pixels a block.
  const wholes = {};
  for (const scale of [1, 2]) {
    const page = await browser.open(testModeUrl(['--frames', 400], 'test-image.dat'), 1280, 960, scale);
    await pageTrace(page);
    const parts = decodePng(await page.screenshot());
    await page.send('Emulation.setDeviceMetricsOverride', { width: 1000, height: 600, deviceScaleFactor: scale, mobile: false });
    await page.waitFor(`innerWidth === 1000`, 'the smaller area');
    await page.send('Emulation.setDeviceMetricsOverride', { width: 1280, height: 960, deviceScaleFactor: scale, mobile: false });
    await page.waitFor(`innerWidth === 1280 && document.getElementById('screen').height === 960`, 'the area again');
    const whole = (wholes[scale] = decodePng(await page.screenshot()));
    await page.close();
    assert.deepEqual([parts.width, parts.height], [1280 * scale, 960 * scale]);
    let lit = 0;
    for (let y = 0; y < parts.height; ++y)
      for (let x = 0; x < parts.width; ++x) {
        const pixel = parts.pixel(x, y);
        assert.deepEqual(pixel, whole.pixel(x, y), `scale ${scale}: pixel ${x}, ${y}`);
        if (!isBlack(pixel)) ++lit;
      }
    assert.ok(lit > 100000 * scale * scale, `scale ${scale}: ${lit} lit pixels`);
  }
  for (let y = 0; y < 1920; ++y)
    for (let x = 0; x < 2560; ++x)
      assert.deepEqual(wholes[2].pixel(x, y), wholes[1].pixel(x >> 1, y >> 1), `scale 2: pixel ${x}, ${y}`);
});

// Pixels of exactly this grey in the screenshot's rows y0 to y1.
function countGrey(shot, level, y0, y1) {
  let count = 0;
  for (let y = y0; y < y1; ++y)
    for (let x = 0; x < shot.width; ++x) {
      const [r, g, b] = shot.pixel(x, y);
      if (r === level && g === level && b === level) ++count;
    }
  return count;
}

async function typeKey(page, key, code) {
  await page.send('Input.dispatchKeyEvent', { type: 'keyDown', key, code, text: key });
  await page.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code });
}

test('a key ends the demo with the credit line faded in to grey', async () => {
  const page = await browser.open(`${server.url}site/`, 960, 720);
  await page.waitFor(`emberflow.phase === 'frames' && emberflow.frames > 10`, 'the first frames');
  await typeKey(page, 'x', 'KeyX');
  await page.waitFor(`emberflow.mode === 3 && emberflow.phase === 'final'`, 'the final page');
  const shot = decodePng(await page.screenshot());
  // 960 x 720 shows the 720 x 400 text page at 4:3, each text row 28.8 pixels: the credit line is
  // row 12, in the grey of entry 7 at 38 (154), and nothing else is lit.
  const grey = 154;
  assert.ok(countGrey(shot, grey, 346, 374) > 500, 'the credit line is grey');
  assert.equal(countGrey(shot, grey, 0, 340), 0, 'rows above it are empty');
  assert.equal(countGrey(shot, grey, 380, 720), 0, 'rows below it are empty');

  // A key, and then a click, on the final page start the demo again.
  const again = [
    ['a key', () => typeKey(page, 'y', 'KeyY')],
    ['a click', async () => {
      for (const type of ['mousePressed', 'mouseReleased'])
        await page.send('Input.dispatchMouseEvent', { type, x: 480, y: 360, button: 'left', clickCount: 1 });
    }],
  ];
  let starts = 1;
  for (const [what, act] of again) {
    await page.waitFor(`emberflow.phase === 'final'`, `the final page before ${what}`);
    await act();
    starts += 1;
    await page.waitFor(`emberflow.starts === ${starts} && emberflow.mode === 0x13 && emberflow.frames > 0`,
      `a new start after ${what}`);
    await typeKey(page, 'x', 'KeyX');
  }
  await page.close();
});

// Ink along the lit runs of a line of pixels (1 for each pixel of the given grey, less for the
// blended ones): each run is some whole number of the screen's pixels, so its ink comes to that
// number times the enlargement. Only runs blended at their ends alone count: a line that crosses
// the screen's pixels off their middles is blended all along with its neighbours. The largest
// difference, and the number of runs that counted.
function worstRunError(values, grey, scale) {
  let worst = 0;
  let runs = 0;
  for (let i = 0; i < values.length; ) {
    if (values[i] === 0) {
      ++i;
      continue;
    }
    const start = i;
    let ink = 0;
    while (i < values.length && values[i] > 0) ink += values[i++] / grey;
    const run = values.slice(start, i);
    if (!run.includes(grey) || run.slice(1, -1).some((value) => value !== grey)) continue;
    worst = Math.max(worst, Math.abs(ink - Math.max(1, Math.round(ink / scale)) * scale));
    ++runs;
  }
  return { worst, runs };
}

test('the text screen is as sharp and even at sizes that are not whole multiples', async () => {
  // 1280 x 960 enlarges the 720 x 400 text screen 1.78 times across and 2.4 times down. Nearest
  // neighbour alone makes some of its pixels one device pixel wide and others two, so stems and
  // gaps of the same width differ by up to 0.78 of a pixel; enlarged by a whole multiple and then
  // linearly, every pixel keeps its share, give or take a blend at its edges.
  const grey = 154;
  for (const [width, height] of [[1280, 960], [1024, 768], [1600, 1200]]) {
    const page = await browser.open(`${server.url}site/`, width, height);
    await page.waitFor(`emberflow.phase === 'frames'`, 'the demo');
    await typeKey(page, 'x', 'KeyX');
    await page.waitFor(`emberflow.mode === 3 && emberflow.phase === 'final'`, 'the final page');
    const shot = decodePng(await page.screenshot());
    await page.close();
    const across = width / 720;
    const down = height / 400;
    // The credit line is text row 12: screen rows 192 to 207. The device rows and columns through
    // the middles of the screen's pixels.
    const top = Math.floor(192 * down) - 1;
    const bottom = Math.ceil(208 * down) + 1;
    const rows = [];
    for (let r = 192; r < 208; ++r) {
      const y = Math.floor((r + 0.5) * down);
      rows.push(Array.from({ length: width }, (_, x) => shot.pixel(x, y)[0]));
    }
    const columns = [];
    for (let c = 0; c < 720; ++c) {
      const x = Math.floor((c + 0.5) * across);
      columns.push(Array.from({ length: bottom - top }, (_, i) => shot.pixel(x, top + i)[0]));
    }
    for (const [what, lines, scale] of [['across', rows, across], ['down', columns, down]]) {
      let worst = 0;
      let runs = 0;
      for (const line of lines) {
        const result = worstRunError(line, grey, scale);
        worst = Math.max(worst, result.worst);
        runs += result.runs;
      }
      assert.ok(runs > 100, `${width} x ${height} ${what}: ${runs} lit runs on the credit line`);
      assert.ok(worst < 0.45, `${width} x ${height} ${what}: a run's width is ${worst.toFixed(2)} pixels off`);
    }
  }
});

test('a tap on a touch screen ends the demo, on the picture or on the black around it', async () => {
  // On the picture of a screen held sideways, and on the black above the picture of a phone held
  // upright (390 x 844: the picture is the strip from 275 to 568).
  for (const [width, height, x, y] of [[1000, 500, 500, 250], [390, 844, 195, 100]]) {
    const page = await browser.open(`${server.url}site/`, width, height);
    await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 });
    await page.waitFor(`emberflow.phase === 'frames' && emberflow.frames > 10`, 'the first frames');
    await page.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
    await page.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await page.waitFor(`emberflow.mode === 3 && emberflow.phase === 'final'`, `the final page after a tap at ${x}, ${y}`);
    await page.close();
  }
});

test('a double-click and Alt+Enter switch fullscreen', async () => {
  const page = await browser.open(`${server.url}site/`);
  await page.waitFor(`emberflow.phase === 'frames'`, 'the demo');
  const doubleClick = async () => {
    for (const clickCount of [1, 2])
      for (const type of ['mousePressed', 'mouseReleased'])
        await page.send('Input.dispatchMouseEvent', { type, x: 500, y: 250, button: 'left', clickCount });
  };
  const altEnter = async () => {
    const enter = { key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, modifiers: 1 };
    await page.send('Input.dispatchKeyEvent', { type: 'keyDown', ...enter });
    await page.send('Input.dispatchKeyEvent', { type: 'keyUp', ...enter });
  };
  for (const [what, act, fullscreen] of [['a double-click', doubleClick, true], ['Alt+Enter', altEnter, false],
    ['Alt+Enter', altEnter, true], ['a double-click', doubleClick, false]]) {
    await act();
    await page.waitFor(`(document.fullscreenElement !== null) === ${fullscreen}`, `fullscreen ${fullscreen} after ${what}`);
  }
  assert.equal(await page.evaluate('emberflow.phase'), 'frames', 'Alt+Enter is no key of the demo');
  await page.close();
});

test('keys give the console characters of the window', async () => {
  const page = await browser.open(`${server.url}site/`);
  await page.waitFor(`emberflow.phase === 'frames'`, 'the demo');
  const cases = [
    [{ key: 'a' }, [97]], [{ key: 'A', shiftKey: true }, [65]], [{ key: ' ' }, [32]], [{ key: 'é' }, [130]],
    [{ key: 'Enter' }, [13]], [{ key: 'Enter', ctrlKey: true }, [10]], [{ key: 'Escape' }, [27]],
    [{ key: 'Backspace' }, [8]], [{ key: 'Tab' }, [9]], [{ key: 'Tab', shiftKey: true }, [0, 0x0f]],
    [{ key: 'ArrowUp' }, [0, 0x48]], [{ key: 'ArrowLeft', ctrlKey: true }, [0, 0x73]], [{ key: 'F1' }, [0, 0x3b]],
    [{ key: 'F10', ctrlKey: true }, [0, 0x67]], [{ key: 'F4', altKey: true }, [0, 0x6b]], [{ key: 'Delete' }, [0, 0x53]],
    [{ key: 'PageDown' }, [0, 0x51]],
    // The browser's own: shortcuts, keys the PC keyboard did not have, modifiers alone.
    [{ key: 'r', ctrlKey: true }, []], [{ key: 'w', ctrlKey: true }, []], [{ key: 'd', altKey: true }, []],
    [{ key: 'l', metaKey: true }, []], [{ key: 'F11' }, []], [{ key: 'F12' }, []], [{ key: 'Shift', shiftKey: true }, []],
    [{ key: 'Tab', ctrlKey: true }, []], [{ key: 'Enter', altKey: true }, []], [{ key: '€' }, []],
  ];
  for (const [event, expected] of cases) {
    const full = { shiftKey: false, ctrlKey: false, altKey: false, metaKey: false, ...event };
    const codes = await page.evaluate(`emberflow.consoleCodes(${JSON.stringify(full)})`);
    assert.deepEqual(codes, expected, JSON.stringify(event));
  }
  await page.close();
});

test('every request of a page load is answered, the icon among them', async () => {
  // A browser of its own, whose cache holds nothing of the page.
  const fresh = await Browser.launch();
  const first = server.requests.length;
  const page = await fresh.open(`${server.url}site/`);
  await page.waitFor(`emberflow.phase === 'frames' && emberflow.frames > 10`, 'the first frames');
  // The browser asks for the icon on its own, once the page has loaded.
  const asked = () => server.requests.slice(first);
  const deadline = Date.now() + 60000;
  while (!asked().some(({ path }) => path.includes('icon')) && Date.now() < deadline)
    await page.evaluate('new Promise((resolve) => requestAnimationFrame(resolve))');
  await fresh.close();
  const requests = asked();
  assert.ok(requests.some(({ path }) => path === '/site/icon-32.png' || path === '/site/icon-64.png'),
    `the icon was asked for: ${JSON.stringify(requests)}`);
  for (const { path, status } of requests) assert.equal(status, 200, `${path}: ${status}`);
});

test('opened from the disk, the page says in one line to serve its folder', async () => {
  const page = await browser.open(`file://${site}/index.html`);
  await page.waitFor(`emberflow.phase === 'failed'`, 'the page giving up');
  const message = await page.evaluate(`document.getElementById('message').textContent`);
  await page.close();
  assert.match(message, /^emberflow cannot start from a file: serve its folder \(for example with tools\/web\)/);
  assert.ok(!message.includes('\n'), message);
});

test('without fire.dat the page shows the message on the text screen', async () => {
  const page = await browser.open(`${server.url}missing/`, 960, 720);
  await page.waitFor(`emberflow.phase === 'missing'`, 'the missing image');
  assert.equal(await page.evaluate('emberflow.mode'), 3);
  // The status a program ends with, and the file it could not read.
  assert.equal(await page.evaluate('emberflow.exitStatus'), 1);
  assert.equal(await page.evaluate('emberflow.problem'), 'fire.dat cannot be read: 404 File not found');
  const shot = decodePng(await page.screenshot());
  await page.close();
  // "fire.dat not found" on row 0 (28.8 pixels tall here) in the text mode's light grey (entry 7 at 42: 170).
  assert.ok(countGrey(shot, 170, 0, 29) > 100, 'the message is on the first row');
  assert.equal(countGrey(shot, 170, 30, 720), 0, 'and nothing below it');
});

// A picture of 40 x 30 pixels, a dark disc on a light ground, as a raw PGM, a grey PNG and a colour
// PNG. (Transparent pixels are composited in floating point, where libpng uses tables, and may
// come out a level apart, so they have no exact case here.)
function pictures() {
  const width = 40;
  const height = 30;
  const inDisc = (x, y) => (x - 20) ** 2 + (y - 15) ** 2 < 100;
  const grey = Buffer.alloc(width * height);
  const colour = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) {
      const i = y * width + x;
      grey[i] = inDisc(x, y) ? 20 : 200 + (x % 7);
      const rgb = inDisc(x, y) ? [140, 20, 60 + x] : [230, 200 + y, 90 + 3 * x];
      colour.set(rgb, 3 * i);
    }
  const pgm = Buffer.concat([Buffer.from(`P5\n${width} ${height}\n255\n`), grey]);
  return [
    ['picture.pgm', pgm],
    ['grey.png', png(width, height, 0, grey)],
    ['colour.png', png(width, height, 2, colour)],
  ];
}

// An 8-bit PNG of the given colour type (0 grey, 2 RGB) from its pixel bytes.
function png(width, height, colourType, pixels) {
  const chunk = (type, body) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(body.length);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([Buffer.from(type), body])));
    return Buffer.concat([length, Buffer.from(type), body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = colourType;
  const stride = pixels.length / height;
  const rows = Buffer.concat(
    Array.from({ length: height }, (_, y) => Buffer.concat([Buffer.from([0]), pixels.subarray(y * stride, (y + 1) * stride)])));
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header), chunk('IDAT', deflateSync(rows)), chunk('IEND', Buffer.alloc(0)),
  ]);
}

function crc32(bytes) {
  let crc = 0xffffffff;
  for (const byte of bytes) {
    crc ^= byte;
    for (let k = 0; k < 8; ++k) crc = crc & 1 ? (crc >>> 1) ^ 0xedb88320 : crc >>> 1;
  }
  return (crc ^ 0xffffffff) >>> 0;
}

test('a dropped picture becomes the cooling image, as emberflow-image makes it', async () => {
  const args = ['--frames', '30'];
  const page = await browser.open(testModeUrl(args, 'test-image.dat'));
  const before = await pageTrace(page);
  for (const [name, bytes] of pictures()) {
    const picture = join(folder, name);
    const image = join(folder, `${name}.dat`);
    writeFileSync(picture, bytes);
    execFileSync(join(build, 'emberflow-image'), [picture, image]);
    const expected = recorderTrace([...args, '--image', image]);
    await page.evaluate(`(() => {
      document.title = '';
      const bytes = Uint8Array.from(atob('${bytes.toString('base64')}'), (c) => c.charCodeAt(0));
      const transfer = new DataTransfer();
      transfer.items.add(new File([bytes], '${name}'));
      document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    })()`);
    const after = await pageTrace(page);
    assert.notEqual(after, before, `${name} changed nothing`);
    sameLines(after, expected, name);
  }
  await page.close();
});
