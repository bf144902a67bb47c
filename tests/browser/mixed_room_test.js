#!/usr/bin/env node
// A page and a native player in one Battle room: a real arena-room with both listeners on
// loopback, the web client in headless Chromium (a phone's shape, touch) joined over WebSocket
// (?room=ws://...), and a headless native arena in real time joined over ENet. Each sees the
// other in the room, and when the server is killed both go back to the menu. Every wait has a
// deadline.
//
// Usage: node mixed_room_test.js --page DIR --modules DIR --shots DIR --chromium PATH
//                                --arena PATH --arena-room PATH
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const {spawn} = require('child_process');
const {serve} = require('../../tools/web/serve.js');

const kWholeRunSeconds = 270;
const kStepSeconds = 40;

function args() {
  const out = {};
  const a = process.argv.slice(2);
  for (let i = 0; i + 1 < a.length; i += 2) out[a[i].replace(/^--/, '')] = a[i + 1];
  for (const need of ['page', 'modules', 'shots', 'chromium', 'arena', 'arena-room']) {
    if (!out[need]) {
      console.error('usage: mixed_room_test.js --page DIR --modules DIR --shots DIR ' +
                    '--chromium PATH --arena PATH --arena-room PATH');
      process.exit(2);
    }
  }
  return out;
}

function fail(why) {
  throw new Error(why);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const children = [];

// A program of the test's own, its output kept; ended with the test.
function start(program, argv, input) {
  const child = spawn(program, argv, {stdio: ['pipe', 'pipe', 'pipe']});
  child.output = '';
  child.printed = '';  // standard output alone
  child.stdout.on('data', (d) => { child.output += d; child.printed += d; });
  child.stderr.on('data', (d) => { child.output += d; });
  if (input !== undefined) child.stdin.end(input);
  children.push(child);
  return child;
}

async function waitFor(what, probe, seconds = kStepSeconds) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const v = await probe();
    if (v) return v;
    if (Date.now() > deadline) fail(`${what}: not within ${seconds} s`);
    await sleep(100);
  }
}

const inspect = (line) =>
    typeof Module !== 'undefined' && Module.calledRun ?
    Module.ccall('pa_page_inspect', 'string', ['string'], [line]) : null;

async function ask(page, line) {
  return page.evaluate(inspect, line).catch(() => null);
}

async function until(page, line, want, seconds) {
  let last = null;
  try {
    await waitFor(`page: ${line} = ${want}`, async () => (last = await ask(page, line)) === want,
                  seconds);
  } catch (e) {
    e.message += ` (last answer: ${last})`;
    throw e;
  }
}

async function where(page, p) {
  return waitFor(`page: ${p} on screen`, () => page.evaluate((p) => {
    if (typeof Module === 'undefined' || !Module.calledRun) return null;
    const r = Module.ccall('pa_page_inspect', 'string', ['string'], ['centre ' + p]);
    if (!r.startsWith('ok ')) return null;
    const [x, y, w, h] = r.slice(3).split(' ').map(Number);
    const box = Module.canvas.getBoundingClientRect();
    return {x: box.left + x * box.width / w, y: box.top + (h - y) * box.height / h,
            scale: box.width / w};
  }, p).catch(() => null));
}

async function tap(page, p) {
  const at = await where(page, p);
  await page.touchscreen.tap(at.x, at.y);
}

// The native player's script: a first start, Battle, and what it expects to see there.
function nativeScript(name) {
  return [
    'expect-scene title 10', 'tap Canvas/Screen', 'tap Canvas/Screen', 'expect-scene create 30',
    'expect-active AppManager/LoadCanvas/Raycast false 10', `type Canvas/NameField ${name}`,
    'expect-scene setting 30', 'expect-active Canvas/MainMenu/Menus/TopMenu true 15', 'wait 1',
    'tap Canvas/MainMenu/Menus/TopMenu/BattleButton', 'expect-scene game 10',
    'expect-value GameManager room = Battle 20', 'expect-active "@plate=Lv.1 Hero" true 90',
    `value @Name=${name} HP`, 'expect-active Canvas/Dialog true 90',
    'tap Canvas/Dialog/Panel/Ok', 'expect-scene setting 15', ''].join('\n');
}

async function main() {
  const opt = args();
  if (!fs.existsSync(path.join(opt.page, 'arena.wasm')))
    fail(`no web client in ${opt.page}: build it with cmake --preset web && cmake --build --preset web`);
  const puppeteer = require(path.join(path.resolve(opt.modules), 'node_modules', 'puppeteer-core'));
  fs.mkdirSync(opt.shots, {recursive: true});

  const room = start(opt['arena-room'], ['--bind', '127.0.0.1:0', '--ws-bind', '127.0.0.1:0']);
  const ports = await waitFor('arena-room listening', () => {
    const m = room.printed.match(/^listening \S+ (\d+)\nws-listening \S+ (\d+)/m);
    return m && {enet: m[1], ws: m[2]};
  }, 10);

  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'pa-mixed-'));
  const bob = start(opt.arena, ['--headless', '--realtime', '--script', '-', '--data-dir', dataDir,
                                '--room', `127.0.0.1:${ports.enet}`], nativeScript('Bob'));

  const server = await serve(opt.page, '127.0.0.1', 0);
  const url = `http://127.0.0.1:${server.address().port}/?room=ws://127.0.0.1:${ports.ws}`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pa-browser-'));
  const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                 '--disable-background-networking', '--disable-component-update', '--disable-sync',
                 `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) flags.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: opt.chromium, headless: true, args: flags,
                                          userDataDir: profile, protocolTimeout: kStepSeconds * 1000});
  const log = [];
  try {
    const page = await browser.newPage();
    await page.emulate({
      userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ' +
                 'Chrome/130.0 Mobile Safari/537.36',
      viewport: {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true},
    });
    page.on('console', (m) => log.push(m.text()));
    page.on('pageerror', (e) => log.push('pageerror: ' + (e.stack || e.message)));
    await page.goto(url, {waitUntil: 'load', timeout: kStepSeconds * 1000});
    try {
      await until(page, 'scene', 'ok scene title', kStepSeconds);
      await tap(page, 'Canvas/Screen');
      await until(page, 'scene', 'ok scene create', kStepSeconds);
      await until(page, 'active AppManager/LoadCanvas/Raycast',
                  'ok active AppManager/LoadCanvas/Raycast false', kStepSeconds);
      await tap(page, 'Canvas/NameField');
      await sleep(300);
      await page.keyboard.type('Hero');
      await page.keyboard.press('Enter');
      await until(page, 'scene', 'ok scene setting', kStepSeconds);
      await until(page, 'active AppManager/LoadCanvas/Raycast',
                  'ok active AppManager/LoadCanvas/Raycast false', kStepSeconds);
      await sleep(1000);
      await tap(page, 'Canvas/MainMenu/Menus/TopMenu/BattleButton');
      await until(page, 'scene', 'ok scene game', kStepSeconds);
      await until(page, 'value GameManager room', 'ok value GameManager room Battle', kStepSeconds);
      // Both in one room: the page shows the native player (its plate is in the screenshot; the
      // page's inspection reads one word a path, and a plate's text has a blank).
      await until(page, 'active @Name=Bob', 'ok active @Name=Bob true', 90);
      await until(page, 'value @Name=Bob level', 'ok value @Name=Bob level 1', kStepSeconds);
      await page.screenshot({path: path.join(opt.shots, 'mixed-1-met.png')});
      await waitFor('the native player sees the page\'s', () => bob.output.includes('ok value @Name=Bob HP'),
                    60);
      // The server dies: both players are told and go back to the menu.
      room.kill('SIGKILL');
      await until(page, 'active Canvas/Dialog', 'ok active Canvas/Dialog true', 60);
      await page.screenshot({path: path.join(opt.shots, 'mixed-3-lost.png')});
      await tap(page, 'Canvas/Dialog/Panel/Ok');
      await until(page, 'scene', 'ok scene setting', kStepSeconds);
      const code = await waitFor('the native player done', () => bob.exitCode !== null &&
                                 {code: bob.exitCode}, 60);
      if (code.code !== 0) fail('the native player failed:\n' + bob.output.slice(-3000));
    } catch (e) {
      await page.screenshot({path: path.join(opt.shots, 'mixed-failed.png')}).catch(() => {});
      throw e;
    }
  } catch (e) {
    e.message += '\nthe page said, last:\n  ' + log.slice(-30).join('\n  ') +
                 '\nthe native player said, last:\n' + bob.output.slice(-2500);
    throw e;
  } finally {
    await browser.close().catch(() => browser.process()?.kill('SIGKILL'));
    server.close();
    fs.rmSync(profile, {recursive: true, force: true});
    fs.rmSync(dataDir, {recursive: true, force: true});
  }
}

const watchdog = setTimeout(() => {
  console.error(`mixed_room_test: no result within ${kWholeRunSeconds} s`);
  for (const c of children) c.kill('SIGKILL');
  process.exit(1);
}, kWholeRunSeconds * 1000);
main().then(() => {
  clearTimeout(watchdog);
  for (const c of children) c.kill('SIGKILL');
  console.log('mixed_room_test: passed');
}, (e) => {
  clearTimeout(watchdog);
  for (const c of children) c.kill('SIGKILL');
  console.error('mixed_room_test: ' + e.message);
  process.exit(1);
});
