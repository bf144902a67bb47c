#!/usr/bin/env node
// The web client in a real browser: Debian's headless Chromium in a phone's shape (390 x 844 CSS
// pixels, device scale 3, touch, mobile), driven over the DevTools protocol. It opens the page,
// reaches the title, taps through to a new character with a typed name, opens every tab of the
// menu, enters Battle and walks with touch drags on the stick, then reloads and is signed in to
// the same account. Each step leaves a screenshot in the shots folder; every wait has a deadline.
//
// Usage: node page_test.js --page DIR --modules DIR --shots DIR --chromium PATH
//   --page     the built page folder (build/web/page)
//   --modules  the folder holding node_modules/puppeteer-core (tools/setup.d/web installs it)
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const {serve} = require('../../tools/web/serve.js');

const kWholeRunSeconds = 240;  // the test's own deadline, inside CTest's
const kStepSeconds = 30;       // any one wait for the game

function args() {
  const out = {};
  const a = process.argv.slice(2);
  for (let i = 0; i + 1 < a.length; i += 2) out[a[i].replace(/^--/, '')] = a[i + 1];
  for (const need of ['page', 'modules', 'shots', 'chromium']) {
    if (!out[need]) {
      console.error('usage: page_test.js --page DIR --modules DIR --shots DIR --chromium PATH');
      process.exit(2);
    }
  }
  return out;
}

function fail(why) {
  throw new Error(why);
}

async function main() {
  const opt = args();
  if (!fs.existsSync(path.join(opt.page, 'arena.wasm')))
    fail(`no web client in ${opt.page}: build it with cmake --preset web && cmake --build --preset web`);
  const puppeteer = require(path.join(path.resolve(opt.modules), 'node_modules', 'puppeteer-core'));
  fs.mkdirSync(opt.shots, {recursive: true});

  const server = await serve(opt.page, '127.0.0.1', 0);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pa-browser-'));
  const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                 '--disable-background-networking', '--disable-component-update', '--disable-sync',
                 `--user-data-dir=${profile}`];
  // Chromium refuses to start its sandbox as root; only then does it go without.
  if (process.getuid?.() === 0) flags.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: opt.chromium, headless: true, args: flags,
                                          userDataDir: profile, protocolTimeout: kStepSeconds * 1000});
  const report = {};
  try {
    await play(browser, url, opt.shots, report, opt.page);
  } finally {
    await browser.close().catch(() => browser.process()?.kill('SIGKILL'));
    server.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
  console.log('budgets ' + JSON.stringify(report));
}

async function openPhonePage(browser, log) {
  const page = await browser.newPage();
  await page.emulate({
    userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ' +
               'Chrome/130.0 Mobile Safari/537.36',
    viewport: {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true},
  });
  page.on('console', (m) => log.push(m.text()));
  page.on('pageerror', (e) => log.push('pageerror: ' + (e.stack || e.message)));
  return page;
}

// Polls `probe` in the page until it returns a truthy value, or fails saying `what`.
async function until(page, what, probe, arg, seconds = kStepSeconds) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const v = await page.evaluate(probe, arg).catch(() => null);
    if (v) return v;
    if (Date.now() > deadline) fail(`${what}: not within ${seconds} s`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

const inspect = (line) =>
    typeof Module !== 'undefined' && Module.calledRun ?
    Module.ccall('pa_page_inspect', 'string', ['string'], [line]) : null;

async function ask(page, line) {
  return page.evaluate(inspect, line);
}

async function expectScene(page, name, seconds) {
  await until(page, `scene ${name}`, (n) => {
    const a = typeof Module !== 'undefined' && Module.calledRun &&
              Module.ccall('pa_page_inspect', 'string', ['string'], ['scene']);
    return a === 'ok scene ' + n;
  }, name, seconds);
}

async function expectActive(page, p, want, seconds) {
  await until(page, `${p} active ${want}`, ([p, want]) => {
    const a = typeof Module !== 'undefined' && Module.calledRun &&
              Module.ccall('pa_page_inspect', 'string', ['string'], ['active ' + p]);
    return a === `ok active ${p} ${want}`;
  }, [p, want], seconds);
}

// The CSS point of a UI element's centre: the game answers in canvas pixels, origin lower left.
async function where(page, p) {
  const a = await until(page, `${p} on screen`, (p) => {
    if (typeof Module === 'undefined' || !Module.calledRun) return null;
    const r = Module.ccall('pa_page_inspect', 'string', ['string'], ['centre ' + p]);
    if (!r.startsWith('ok ')) return null;
    const [x, y, w, h] = r.slice(3).split(' ').map(Number);
    const box = Module.canvas.getBoundingClientRect();
    return {x: box.left + x * box.width / w, y: box.top + (h - y) * box.height / h};
  }, p);
  return a;
}

async function tap(page, p) {
  const at = await where(page, p);
  await page.touchscreen.tap(at.x, at.y);
  return at;
}

async function shot(page, dir, name) {
  await page.screenshot({path: path.join(dir, name + '.png')});
}

function downloadSize(dir) {
  let raw = 0;
  let gzip = 0;
  for (const f of fs.readdirSync(dir)) {
    const data = fs.readFileSync(path.join(dir, f));
    raw += data.length;
    gzip += zlib.gzipSync(data, {level: 9}).length;
  }
  return {rawBytes: raw, gzipBytes: gzip};
}

// What the page printed, shown when a step fails.
const log = [];

async function play(browser, url, shots, report, pageDir) {
  const page = await openPhonePage(browser, log);
  Object.assign(report, downloadSize(pageDir));

  // 1. The title, drawn, with the data folder kept in the browser's storage.
  const opened = Date.now();
  await page.goto(url, {waitUntil: 'load', timeout: kStepSeconds * 1000});
  await expectScene(page, 'title', kStepSeconds);
  report.titleMs = Date.now() - opened;
  const storage = await page.evaluate(() => window.paStorage);
  if (!storage.persistent) fail('the page cannot keep its data: ' + storage.lastError);
  const canvas = await page.evaluate(() => ({w: Module.canvas.width, h: Module.canvas.height,
                                             dpr: window.devicePixelRatio}));
  report.canvas = canvas;
  await shot(page, shots, '1-title');

  // 2. A tap on the title makes an account; the name entry takes a typed name.
  await tap(page, 'Canvas/Screen');
  await expectScene(page, 'create', kStepSeconds);
  await expectActive(page, 'AppManager/LoadCanvas/Raycast', false, kStepSeconds);
  await shot(page, shots, '2-create');
  await tap(page, 'Canvas/NameField');
  await page.keyboard.type('Hero');
  await shot(page, shots, '3-name');
  await page.keyboard.press('Enter');
  await expectScene(page, 'setting', kStepSeconds);
  await expectActive(page, 'AppManager/LoadCanvas/Raycast', false, kStepSeconds);
  await shot(page, shots, '4-menu');

  // 3. Every tab of the menu.
  for (let i = 0; i < 5; i++) {
    await tap(page, `Canvas/MainMenu/Tabs/Tab${i}/Button`);
    await new Promise((r) => setTimeout(r, 700));
    await shot(page, shots, `5-tab${i}`);
  }

  // 4. Battle, and a walk by touch drags on the stick.
  await tap(page, 'Canvas/MainMenu/Tabs/Tab0/Button');
  await new Promise((r) => setTimeout(r, 500));
  await tap(page, 'Canvas/MainMenu/Menus/TopMenu/BattleButton');
  await expectScene(page, 'game', kStepSeconds);
  const player = '@Name=Hero';
  await until(page, 'the player in the game', (p) => {
    const a = Module.ccall('pa_page_inspect', 'string', ['string'], [`value ${p} x`]);
    return a.startsWith('ok ');
  }, player);
  const before = await ask(page, `value ${player} x`);
  await shot(page, shots, '6-battle');
  const stick = await where(page, 'Canvas/MovementPanel');
  await page.touchscreen.touchStart(stick.x, stick.y);
  for (let i = 1; i <= 10; i++) {
    await page.touchscreen.touchMove(stick.x + 6 * i, stick.y);
    await new Promise((r) => setTimeout(r, 50));
  }
  await new Promise((r) => setTimeout(r, 1500));
  await shot(page, shots, '7-walk');
  await page.touchscreen.touchEnd();
  const after = await ask(page, `value ${player} x`);
  const x = (answer) => Number(answer.split(' ').pop());
  if (!(x(after) > x(before)))
    fail(`a drag right on the stick did not walk right: x ${before} then ${after}`);

  // 5. A reload signs the same account in and goes straight to the menu.
  await until(page, 'the data folder stored', () => !window.paStorage.syncing &&
                                                 window.paStorage.syncs > 0);
  await page.reload({waitUntil: 'load', timeout: kStepSeconds * 1000});
  await expectScene(page, 'title', kStepSeconds);
  await shot(page, shots, '8-reload-title');
  await tap(page, 'Canvas/Screen');
  await expectScene(page, 'setting', kStepSeconds);
  await shot(page, shots, '9-reload-menu');
  const joined = log.join('\n');
  if (!joined.includes('ログインに成功'))
    fail('the reload did not sign the stored account in:\n' + joined.slice(-3000));
  const errors = log.filter((l) => l.startsWith('pageerror'));
  if (errors.length) fail('the page threw: ' + errors.join('\n'));
}

const watchdog = setTimeout(() => {
  console.error(`page_test: no result within ${kWholeRunSeconds} s`);
  process.exit(1);
}, kWholeRunSeconds * 1000);
main().then(() => {
  clearTimeout(watchdog);
  console.log('page_test: passed');
}, (e) => {
  clearTimeout(watchdog);
  console.error('page_test: ' + e.message);
  console.error('the page said, last:\n  ' + log.slice(-40).join('\n  '));
  process.exit(1);
});
