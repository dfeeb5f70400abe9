// The web page's figures for the README: the site's weight, the frame rate, Chromium's processor
// time at 70 Hz, the exit fade's length and the rate with retrace waiting off; screenshots too.
// Usage: node tests/web/measure.mjs [SITE [SCREENSHOT_DIR]]
import { readdirSync, statSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

import { Browser, serve, treeSeconds } from './browser.mjs';

const site = resolve(process.argv[2] || 'build-web/site');
const shots = process.argv[3];

const files = readdirSync(site).map((name) => [name, statSync(join(site, name)).size]);
const total = files.reduce((sum, [, size]) => sum + size, 0);
console.log(`site: ${total} bytes (${files.map(([name, size]) => `${name} ${size}`).join(', ')})`);

const server = await serve(site);
const browser = await Browser.launch();
try {
  const page = await browser.open(server.url, 1280, 960);
  await page.waitFor(`emberflow.phase === 'frames' && emberflow.frames > 0`, 'the first frames');
  await page.frameRate(1000); // past the start-up
  const before = await page.taskSeconds();
  const treeBefore = treeSeconds(browser.child.pid);
  const rate = await page.frameRate(10000);
  const cpu = (await page.taskSeconds()) - before;
  const tree = treeSeconds(browser.child.pid) - treeBefore;
  console.log(`70 Hz: ${rate.toFixed(3)} frames a second; the page's task time ${cpu.toFixed(3)} s in 10 s (${(cpu * 10).toFixed(1)}% of a core), all of Chromium's processes ${tree.toFixed(2)} s (${(tree * 10).toFixed(1)}%)`);
  if (shots) writeFileSync(join(shots, 'web-fire.png'), await page.screenshot());

  await page.send('Input.dispatchKeyEvent', { type: 'keyDown', key: ' ', code: 'Space', text: ' ' });
  await page.send('Input.dispatchKeyEvent', { type: 'keyUp', key: ' ', code: 'Space' });
  await page.frameRate(500);
  console.log(`retrace waiting off: ${(await page.frameRate(5000)).toFixed(1)} frames a second`);

  // The fade's animation frames: from the first that shows it to the one that shows its end.
  const fade = page.evaluate(`new Promise((resolve) => {
    let start = null;
    const tick = (time) => {
      if (emberflow.phase === 'fade' && start === null) start = time;
      if (emberflow.phase === 'final') resolve(time - start);
      else requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  })`);
  await page.send('Input.dispatchKeyEvent', { type: 'keyDown', key: 'x', code: 'KeyX', text: 'x' });
  const fadeMs = await fade;
  console.log(`exit fade: ${fadeMs.toFixed(0)} ms (20 retraces are ${(20000 / (125875 / 1796)).toFixed(0)} ms)`);
  if (shots) writeFileSync(join(shots, 'web-exit.png'), await page.screenshot());
} finally {
  await browser.close();
  server.close();
}
