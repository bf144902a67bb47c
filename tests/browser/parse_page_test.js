#!/usr/bin/env node
// The page on a real Parse Server: the web client in headless Chromium (a phone's shape,
// touch) opened with ?parse=URL&app-id=ID, its requests going out through the browser's fetch
// across origins. The server is prepared as an operator prepares it (arena-ctl init, version);
// a first start signs an account up and names a character, and the server's ranking board, as
// arena-ctl prints it, then holds that player. Run under tests/services/cloud/with_parse_server.sh, which names
// the server in PA_PARSE_URL, PA_PARSE_APP_ID and PA_PARSE_MASTER_KEY_FILE. Every wait has a
// deadline.
//
// Usage: node parse_page_test.js --page DIR --modules DIR --shots DIR --chromium PATH
//                                --arena-ctl PATH --version VERSION
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const {serve} = require('../../tools/web/serve.js');

const kWholeRunSeconds = 200;
const kStepSeconds = 40;

function args() {
  const out = {};
  const a = process.argv.slice(2);
  for (let i = 0; i + 1 < a.length; i += 2) out[a[i].replace(/^--/, '')] = a[i + 1];
  for (const need of ['page', 'modules', 'shots', 'chromium', 'arena-ctl', 'version']) {
    if (!out[need]) {
      console.error('usage: parse_page_test.js --page DIR --modules DIR --shots DIR --chromium PATH');
      process.exit(2);
    }
  }
  for (const env of ['PA_PARSE_URL', 'PA_PARSE_APP_ID', 'PA_PARSE_MASTER_KEY_FILE'])
    if (!process.env[env]) fail(`${env} is not set: run under with_parse_server.sh`);
  return out;
}

function fail(why) {
  throw new Error(why);
}

const {execFileSync} = require('child_process');

// arena-ctl with the operator's master key, on the test's server; its output.
function ctl(opt, ...words) {
  return execFileSync(opt['arena-ctl'], ['--parse', process.env.PA_PARSE_URL, '--app-id',
                                         process.env.PA_PARSE_APP_ID, '--master-key-file',
                                         process.env.PA_PARSE_MASTER_KEY_FILE, ...words],
                      {encoding: 'utf8', timeout: 30000});
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(what, probe, seconds = kStepSeconds) {
  const deadline = Date.now() + seconds * 1000;
  let last = null;
  for (;;) {
    const v = await probe();
    if (v && v.ok !== false) return v;
    if (v) last = v.last;
    if (Date.now() > deadline) fail(`${what}: not within ${seconds} s (last: ${last})`);
    await sleep(200);
  }
}

const inspect = (line) =>
    typeof Module !== 'undefined' && Module.calledRun ?
    Module.ccall('pa_page_inspect', 'string', ['string'], [line]) : null;

async function until(page, line, want, seconds) {
  await waitFor(`page: ${line} = ${want}`, async () => {
    const got = await page.evaluate(inspect, line).catch(() => null);
    return got === want ? true : {ok: false, last: got};
  }, seconds);
}

async function tap(page, p) {
  const at = await waitFor(`page: ${p} on screen`, () => page.evaluate((p) => {
    if (typeof Module === 'undefined' || !Module.calledRun) return null;
    const r = Module.ccall('pa_page_inspect', 'string', ['string'], ['centre ' + p]);
    if (!r.startsWith('ok ')) return null;
    const [x, y, w, h] = r.slice(3).split(' ').map(Number);
    const box = Module.canvas.getBoundingClientRect();
    return {x: box.left + x * box.width / w, y: box.top + (h - y) * box.height / h};
  }, p).catch(() => null));
  await page.touchscreen.tap(at.x, at.y);
}

// The server's own view, with the master key: the players named `name`.
async function playersNamed(name) {
  const key = fs.readFileSync(process.env.PA_PARSE_MASTER_KEY_FILE, 'utf8').trim();
  const where = encodeURIComponent(JSON.stringify({playerName: name}));
  const answer = await fetch(`${process.env.PA_PARSE_URL}/classes/player?where=${where}`, {
    headers: {'X-Parse-Application-Id': process.env.PA_PARSE_APP_ID, 'X-Parse-Master-Key': key},
  });
  if (!answer.ok) fail(`the server answered ${answer.status} to the test's own query`);
  return (await answer.json()).results;
}

async function main() {
  const opt = args();
  if (!fs.existsSync(path.join(opt.page, 'arena.wasm')))
    fail(`no web client in ${opt.page}: build it with cmake --preset web && cmake --build --preset web`);
  const puppeteer = require(path.join(path.resolve(opt.modules), 'node_modules', 'puppeteer-core'));
  fs.mkdirSync(opt.shots, {recursive: true});
  ctl(opt, 'init');
  ctl(opt, 'version', 'set', '--android', opt.version, '--ios', opt.version, '--exp', '100');
  const server = await serve(opt.page, '127.0.0.1', 0);
  const query = new URLSearchParams({parse: process.env.PA_PARSE_URL,
                                     'app-id': process.env.PA_PARSE_APP_ID});
  const url = `http://127.0.0.1:${server.address().port}/?${query}`;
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
    if ((await playersNamed('Webby')).length !== 0) fail('the server had the player before the test');
    await until(page, 'scene', 'ok scene title', kStepSeconds);
    await tap(page, 'Canvas/Screen');
    await until(page, 'scene', 'ok scene create', kStepSeconds);
    await until(page, 'active AppManager/LoadCanvas/Raycast',
                'ok active AppManager/LoadCanvas/Raycast false', kStepSeconds);
    await tap(page, 'Canvas/NameField');
    await sleep(300);
    await page.keyboard.type('Webby');
    await page.keyboard.press('Enter');
    await until(page, 'scene', 'ok scene setting', kStepSeconds);
    await until(page, 'active AppManager/LoadCanvas/Raycast',
                'ok active AppManager/LoadCanvas/Raycast false', kStepSeconds);
    await page.screenshot({path: path.join(opt.shots, 'parse-menu.png')});
    const players = await waitFor('the player on the server',
                                  async () => (await playersNamed('Webby')).length === 1 &&
                                              (await playersNamed('Webby')), kStepSeconds);
    if (players[0].level !== 1) fail('the stored player is not a new one: ' + JSON.stringify(players[0]));
    if (!log.some((l) => l.includes('新規登録に成功'))) fail('the page did not sign up');
    const board = ctl(opt, 'rank');
    if (!/Lv +1 +Webby$/m.test(board)) fail('the page\'s player is not on the board:\n' + board);
    console.log('parse: the page signed up and its player is on the server');
  } catch (e) {
    e.message += '\nthe page said, last:\n  ' + log.slice(-30).join('\n  ');
    throw e;
  } finally {
    await browser.close().catch(() => browser.process()?.kill('SIGKILL'));
    server.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
}

const watchdog = setTimeout(() => {
  console.error(`parse_page_test: no result within ${kWholeRunSeconds} s`);
  process.exit(1);
}, kWholeRunSeconds * 1000);
main().then(() => {
  clearTimeout(watchdog);
  console.log('parse_page_test: passed');
}, (e) => {
  clearTimeout(watchdog);
  console.error('parse_page_test: ' + e.message);
  process.exit(1);
});
