#!/usr/bin/env node
// The web client's budgets, measured in Debian's headless Chromium at a phone's 390 x 844 x 3
// with touch: what the page downloads (raw and gzip-compressed), page opened to the title drawn,
// game frames a second and the main thread's busy share in Battle and in a Zonbi game with its
// 100 zombies (PA_ZONBI_STAGE=25 sends them in one wave), the tab's memory (wasm heap and
// JavaScript heap) in that Zonbi game, and how many frames a touch on the stick takes to move
// its knob. It measures and prints; it never fails on a figure (machines here are shared).
//
// Usage: node page_bench.js --page DIR --modules DIR --chromium PATH [--draw webgl|software]
//        [--seconds N] [--shots DIR]
//   --draw  the drawing path: SDL's WebGL renderer (the default) or its software renderer
// Pin it as the other benchmarks are: taskset -c 2,3 node bench/browser/page_bench.js ...
'use strict';
const phone = require('../../tests/browser/phone_page.js');

// Game frames run and main-thread task time over `seconds` of wall time, or until the scene is
// no longer `scene` (a Zonbi player the crowd kills goes to the game-over scene): only frames
// of the game itself count, and the seconds they took are reported with them.
async function frameRate(page, client, seconds, scene) {
  const metrics = async () => {
    const m = (await client.send('Performance.getMetrics')).metrics;
    return Object.fromEntries(m.map((e) => [e.name, e.value]));
  };
  const sample = async () => ({frame: phone.number(await phone.ask(page, 'frame')),
                               scene: await phone.ask(page, 'scene'), at: Date.now(),
                               busy: (await metrics()).TaskDuration});
  const first = await sample();
  let last = first;
  while (last.at - first.at < seconds * 1000) {
    await phone.pause(500);
    const next = await sample();
    if (scene && next.scene !== `ok scene ${scene}`) break;
    last = next;
  }
  const wall = (last.at - first.at) / 1000;
  return {
    framesPerSecond: +((last.frame - first.frame) / wall).toFixed(1),
    mainThreadBusy: +((last.busy - first.busy) / wall).toFixed(3),
    seconds: +wall.toFixed(1),
  };
}

async function memory(page, client) {
  const m = (await client.send('Performance.getMetrics')).metrics;
  const js = m.find((e) => e.name === 'JSHeapUsedSize').value;
  const wasm = await page.evaluate(() => Module.HEAP8.length);
  return {wasmHeapMB: +(wasm / 1048576).toFixed(1), jsHeapMB: +(js / 1048576).toFixed(1),
          totalMB: +((wasm + js) / 1048576).toFixed(1)};
}

// Game frames from a finger put on the stick's edge to the knob moving, over `tries` touches:
// the page notes the frame count when the touch event arrives and again at the first animation
// frame that finds the knob moved, so the figure does not depend on this tool's own polling.
async function touchLatency(page, tries) {
  const stick = await phone.where(page, 'Canvas/MovementPanel/StickBase');
  const frames = [];
  for (let i = 0; i < tries; i++) {
    const watch = page.evaluate(() => new Promise((resolve) => {
      const ask = (line) => Module.ccall('pa_page_inspect', 'string', ['string'], [line]);
      const knob = () => ask('value Canvas/MovementPanel/StickBase/StickKnob x');
      const frame = () => Number(ask('frame').split(' ').pop());
      const x0 = knob();
      const started = Date.now();
      Module.canvas.addEventListener('touchstart', () => {
        const f0 = frame();
        const look = () => {
          if (knob() !== x0) return resolve(frame() - f0);
          if (Date.now() - started > 5000) return resolve(-1);
          requestAnimationFrame(look);
        };
        requestAnimationFrame(look);
      }, {once: true, capture: true});
    }));
    await page.touchscreen.touchStart(stick.x + 40, stick.y);
    frames.push(await watch);
    await page.touchscreen.touchEnd();
    await phone.pause(300);
  }
  return frames;
}

async function toBattle(page, url, log) {
  const opened = Date.now();
  await page.goto(url, {waitUntil: 'load', timeout: phone.kStepSeconds * 1000});
  await phone.until(page, 'the title', () => typeof Module !== 'undefined' && Module.calledRun &&
    Module.ccall('pa_page_inspect', 'string', ['string'], ['scene']) === 'ok scene title');
  const titleMs = Date.now() - opened;
  await phone.signUpToTheMenu(page, 'Bench');
  return titleMs;
}

async function main() {
  const opt = phone.options(['page', 'modules', 'chromium'],
                            'page_bench.js --page DIR --modules DIR --chromium PATH ' +
                            '[--draw webgl|software] [--seconds N]');
  const seconds = Number(opt.seconds || 10);
  const environment = opt.draw === 'software' ? {SDL_RENDER_DRIVER: 'software'} : {};
  const report = {draw: opt.draw || 'webgl', ...phone.downloadSize(opt.page)};
  const run = await phone.start(opt);
  const log = [];
  try {
    // Battle.
    let page = await phone.openPhonePage(run.browser, log, environment);
    let client = await page.createCDPSession();
    await client.send('Performance.enable');
    report.titleMs = await toBattle(page, run.url, log);
    report.renderer = log.find((l) => l.includes('drawn by'))?.replace(/.*drawn by /, '');
    await phone.tap(page, 'Canvas/MainMenu/Menus/TopMenu/BattleButton');
    await phone.expectScene(page, 'game');
    await phone.until(page, 'the player', () =>
      Module.ccall('pa_page_inspect', 'string', ['string'], ['value @Name=Bench x']).startsWith('ok'));
    await phone.pause(2000);
    report.battle = await frameRate(page, client, seconds, 'game');
    report.touchFrames = await touchLatency(page, 5);
    await page.close();

    // Zonbi at the stage that sends 100 zombies, on an account of its own.
    const context = await run.browser.createBrowserContext();
    page = await phone.openPhonePage(context, log,
                                     {...environment, PA_ZONBI_STAGE: '25', PA_ZONBI_PAUSE: '1'});
    client = await page.createCDPSession();
    await client.send('Performance.enable');
    await toBattle(page, run.url, log);
    await phone.tap(page, 'Canvas/MainMenu/Tabs/Tab4/Button');
    await phone.pause(700);
    await phone.tap(page, 'Canvas/MainMenu/Menus/ZonbiMenu/BattleButton');
    await phone.expectScene(page, 'zonbi');
    const waveBy = Date.now() + 20000;
    while (!log.some((l) => l.includes('EnemyPopRPC 100'))) {
      if (Date.now() > waveBy) phone.fail('no wave of 100 zombies within 20 s');
      await phone.pause(100);
    }
    await phone.pause(3000);  // the crowd walks in towards the player
    if (opt.shots) await page.screenshot({path: `${opt.shots}/zonbi-${report.draw}.png`});
    report.zonbi = await frameRate(page, client, seconds, 'zonbi');
    report.zonbiMemory = await memory(page, client);
    report.zonbiSceneAfter = await phone.ask(page, 'scene');
    await context.close();
  } finally {
    await run.close();
  }
  console.log(JSON.stringify(report));
}

main().catch((e) => {
  console.error('page_bench: ' + e.message);
  process.exit(1);
});
