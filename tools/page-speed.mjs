#!/usr/bin/env node
// The web page's own task time at 70 Hz against a bare page's, at device pixel ratios 1 and 2.
//
// The bare page is the floor: a 320 x 200 canvas whose picture changes at every retrace of the
// 70.086 Hz display, put on the canvas and enlarged by the browser without smoothing
// (image-rendering: pixelated) to the same 4:3 area the page takes. Each measurement runs in a
// fresh headless Chromium, in a tab of WIDTH x HEIGHT CSS pixels: after a second of warming up,
// Performance.getMetrics' TaskDuration (the page's main-thread tasks, in thread time) over 10 s of
// animation frames, and the processor time of all of Chromium's processes over the same 10 s.
// The pages take turns, run after run, so that a change in the machine's load falls on both.
//
// Usage: node tools/page-speed.mjs [--site DIR] [--runs N] [--size WIDTHxHEIGHT] [--scales 1,2]
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { Browser, serve, treeSeconds } from '../tests/web/browser.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');

function usage(problem) {
  if (problem) console.error(`page-speed: ${problem}`);
  console.error('usage: node tools/page-speed.mjs [--site DIR] [--runs N] [--size WIDTHxHEIGHT] [--scales 1,2]');
  process.exit(2);
}

const options = { site: join(root, 'build-web/site'), runs: 5, width: 1280, height: 960, scales: [1, 2] };
for (let i = 2; i < process.argv.length; i += 2) {
  const [name, value] = [process.argv[i], process.argv[i + 1]];
  if (value === undefined) usage(`${name} needs a value`);
  if (name === '--site') options.site = resolve(value);
  else if (name === '--runs' && /^[1-9]\d*$/.test(value)) options.runs = Number(value);
  else if (name === '--size' && /^\d+x\d+$/.test(value)) [options.width, options.height] = value.split('x').map(Number);
  else if (name === '--scales' && /^\d+(,\d+)*$/.test(value)) options.scales = value.split(',').map(Number);
  else usage(`unknown option or value: ${name} ${value}`);
}
try {
  readFileSync(join(options.site, 'index.html'));
} catch (error) {
  usage(`no page in ${options.site} (tools/web build makes it)`);
}

// The floor: the changing picture is a few bands of a fire-like palette moving one step a retrace.
const BARE_PAGE = `<!doctype html>
<html><head><meta charset="utf-8"><title>bare</title>
<style>
  html, body { margin: 0; width: 100%; height: 100%; overflow: hidden; background: #000; }
  canvas { position: absolute; image-rendering: pixelated; }
</style></head>
<body><canvas width="320" height="200"></canvas>
<script>
'use strict';
const canvas = document.querySelector('canvas');
const context = canvas.getContext('2d', { alpha: false });
const image = context.createImageData(320, 200);
const pixels = new Uint32Array(image.data.buffer);
const palette = new Uint32Array(256);
for (let i = 0; i < 256; ++i) palette[i] = 0xff000000 | Math.min(255, i * 2) | Math.min(255, i) << 8 | (i >> 2) << 16;
function layOut() {
  const ratio = window.devicePixelRatio || 1;
  const width = Math.round(innerWidth * ratio);
  const height = Math.round(innerHeight * ratio);
  let w = width;
  let h = height;
  if (width * 3 > height * 4) w = Math.round((height * 4) / 3);
  else h = Math.round((width * 3) / 4);
  canvas.style.left = Math.floor((width - w) / 2) / ratio + 'px';
  canvas.style.top = Math.floor((height - h) / 2) / ratio + 'px';
  canvas.style.width = w / ratio + 'px';
  canvas.style.height = h / ratio + 'px';
}
window.addEventListener('resize', layOut);
layOut();
const emberflow = (window.emberflow = { frames: 0 });
let origin = null;
let shown = -1;
function animate(time) {
  if (origin === null) origin = time;
  const retrace = Math.floor(((time - origin) * 125875) / 1796 / 1000);
  if (retrace !== shown) {
    shown = retrace;
    for (let y = 0, i = 0; y < 200; ++y)
      for (let x = 0; x < 320; ++x, ++i) pixels[i] = palette[(x + 3 * y + 4 * retrace) & 255];
    context.putImageData(image, 0, 0);
    emberflow.frames = retrace + 1;
  }
  requestAnimationFrame(animate);
}
requestAnimationFrame(animate);
</script></body></html>
`;

// One measurement of url in a fresh Chromium at the given device pixel ratio: the task time and
// Chromium's processor time over 10 s, each as a share of a core, and the frames a second shown.
async function measure(url, scale) {
  const browser = await Browser.launch([`--force-device-scale-factor=${scale}`]);
  try {
    const page = await browser.open(url, options.width, options.height, scale);
    await page.waitFor(`window.emberflow && emberflow.frames > 0`, 'the first frames');
    await page.frameRate(1000);
    const tasksBefore = await page.taskSeconds();
    const treeBefore = treeSeconds(browser.child.pid);
    const rate = await page.frameRate(10000);
    const tasks = (await page.taskSeconds()) - tasksBefore;
    const tree = treeSeconds(browser.child.pid) - treeBefore;
    return { tasks: tasks * 10, tree: tree * 10, rate };
  } finally {
    await browser.close();
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const folder = mkdtempSync(join(tmpdir(), 'emberflow-page-speed-'));
writeFileSync(join(folder, 'bare.html'), BARE_PAGE);
const siteServer = await serve(options.site);
const bareServer = await serve(folder);
const pages = { page: siteServer.url, bare: `${bareServer.url}bare.html` };
const results = {};
try {
  console.log(`${options.width} x ${options.height} CSS pixels, ${options.runs} runs, 10 s each, % of a core`);
  for (let run = 1; run <= options.runs; ++run)
    for (const scale of options.scales) {
      // Which page goes first changes from run to run.
      const order = run % 2 ? ['page', 'bare'] : ['bare', 'page'];
      for (const name of order) {
        const result = await measure(pages[name], scale);
        ((results[scale] ??= { page: [], bare: [] })[name]).push(result);
        console.log(`run ${run} scale ${scale} ${name.padEnd(4)}: tasks ${result.tasks.toFixed(1).padStart(5)}%, ` +
          `all of Chromium ${result.tree.toFixed(1).padStart(5)}%, ${result.rate.toFixed(2)} frames a second`);
      }
    }
  for (const scale of options.scales) {
    const { page, bare } = results[scale];
    const pageTasks = median(page.map((r) => r.tasks));
    const bareTasks = median(bare.map((r) => r.tasks));
    const pageTree = median(page.map((r) => r.tree));
    const bareTree = median(bare.map((r) => r.tree));
    console.log(`scale ${scale} medians: page tasks ${pageTasks.toFixed(1)}%, bare ${bareTasks.toFixed(1)}%, ` +
      `ratio ${(pageTasks / bareTasks).toFixed(2)}; all of Chromium: page ${pageTree.toFixed(1)}%, ` +
      `bare ${bareTree.toFixed(1)}%, ratio ${(pageTree / bareTree).toFixed(2)}`);
  }
} finally {
  siteServer.close();
  bareServer.close();
  rmSync(folder, { recursive: true, force: true });
}
