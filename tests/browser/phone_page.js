// The web client's page in Debian's headless Chromium with a phone's screen and touch, for the
// browser test and the page benchmark: the page served on loopback, the browser started on a
// fresh profile, and the game read and tapped through the page's inspection hook.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const {spawn} = require('child_process');
const {serve} = require('../../tools/web/serve.js');

const kStepSeconds = 30;  // any one wait for the game

// A phone of 2023: 390 x 844 CSS pixels at three device pixels each, touch, mobile.
const kPhone = {
  userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ' +
             'Chrome/130.0 Mobile Safari/537.36',
  viewport: {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true},
};

function fail(why) {
  throw new Error(why);
}

// Options from --NAME VALUE pairs; every name in `need` must be given.
function options(need, usage) {
  const out = {};
  const a = process.argv.slice(2);
  for (let i = 0; i + 1 < a.length; i += 2) out[a[i].replace(/^--/, '')] = a[i + 1];
  for (const name of need) {
    if (!out[name]) {
      console.error('usage: ' + usage);
      process.exit(2);
    }
  }
  return out;
}

// Serves the page folder and starts Chromium; `close()` stops both and removes the profile.
async function start(opt) {
  if (!fs.existsSync(path.join(opt.page, 'arena.wasm')))
    fail(`no web client in ${opt.page}: build it with cmake --preset web && cmake --build --preset web`);
  const puppeteer = require(path.join(path.resolve(opt.modules), 'node_modules', 'puppeteer-core'));
  const server = await serve(opt.page, '127.0.0.1', 0);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pa-browser-'));
  const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                 '--disable-background-networking', '--disable-component-update', '--disable-sync',
                 `--user-data-dir=${profile}`];
  // Chromium refuses to start its sandbox as root; only then does it go without.
  if (process.getuid?.() === 0) flags.push('--no-sandbox');
  let browser;
  try {
    browser = await puppeteer.launch({executablePath: opt.chromium, headless: true, args: flags,
                                      userDataDir: profile, protocolTimeout: kStepSeconds * 1000});
  } catch (e) {
    server.close();
    fs.rmSync(profile, {recursive: true, force: true});
    throw e;
  }
  const close = async () => {
    await browser.close().catch(() => browser.process()?.kill('SIGKILL'));
    server.close();
    fs.rmSync(profile, {recursive: true, force: true});
  };
  return {browser, url, close};
}

// A new tab shaped as the phone; what the page prints goes into `log`. `environment` becomes
// the game's environment (page.js reads window.paEnvironment before the game starts).
async function openPhonePage(browser, log, environment) {
  const page = await browser.newPage();
  await page.emulate(kPhone);
  page.on('console', (m) => log.push(m.text()));
  page.on('pageerror', (e) => log.push('pageerror: ' + (e.stack || e.message)));
  if (environment) {
    await page.evaluateOnNewDocument((env) => {
      window.paEnvironment = env;
    }, environment);
  }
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

// The game's answer to one inspection ("scene", "text PATH", "frame", ...), or null before it
// runs.
async function ask(page, line) {
  return page.evaluate((l) => (typeof Module !== 'undefined' && Module.calledRun ?
                                   Module.ccall('pa_page_inspect', 'string', ['string'], [l]) :
                                   null),
                       line);
}

async function expectAnswer(page, line, want, seconds = kStepSeconds) {
  await until(page, `${line} to answer ${want}`, ([l, w]) => {
    const a = typeof Module !== 'undefined' && Module.calledRun &&
              Module.ccall('pa_page_inspect', 'string', ['string'], [l]);
    return a === w;
  }, [line, want], seconds);
}

// One word of an inspection line, quoted as in a script when it holds a blank
// ('@plate=Lv.1 Bob'); the answer names it unquoted.
const word = (w) => (/[\s"]/.test(w) ? `"${w.replace(/[\\"]/g, '\\$&')}"` : w);

const expectScene = (page, name, seconds) =>
    expectAnswer(page, 'scene', `ok scene ${name}`, seconds);
const expectActive = (page, p, want, seconds) =>
    expectAnswer(page, `active ${word(p)}`, `ok active ${p} ${want}`, seconds);

// The last word of an answer as a number ("ok value @Name=Hero x 12.5" -> 12.5).
const number = (answer) => Number(String(answer).split(' ').pop());

// The CSS point of a UI element's centre: the game answers in canvas pixels, origin lower left.
async function where(page, p) {
  return until(page, `${p} on screen`, (p) => {
    if (typeof Module === 'undefined' || !Module.calledRun) return null;
    const r = Module.ccall('pa_page_inspect', 'string', ['string'], ['centre ' + p]);
    if (!r.startsWith('ok ')) return null;
    const [x, y, w, h] = r.slice(3).split(' ').map(Number);
    const box = Module.canvas.getBoundingClientRect();
    return {x: box.left + x * box.width / w, y: box.top + (h - y) * box.height / h};
  }, word(p));
}

async function tap(page, p) {
  const at = await where(page, p);
  await page.touchscreen.tap(at.x, at.y);
  return at;
}

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// The programs a test starts besides the browser (servers, native players), their output kept;
// `endPrograms` kills every one still running.
const programs = [];
function run(program, argv, input) {
  const child = spawn(program, argv, {stdio: ['pipe', 'pipe', 'pipe']});
  child.output = '';
  child.printed = '';  // standard output alone
  child.stdout.on('data', (d) => { child.output += d; child.printed += d; });
  child.stderr.on('data', (d) => { child.output += d; });
  if (input !== undefined) child.stdin.end(input);
  programs.push(child);
  return child;
}
function endPrograms() {
  for (const c of programs)
    if (c.exitCode === null && c.signalCode === null) c.kill('SIGKILL');
}

// Waits until `probe` (plain or async) returns a truthy value, or fails saying `what`.
async function waitFor(what, probe, seconds) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const v = await probe();
    if (v) return v;
    if (Date.now() > deadline) fail(`${what}: not within ${seconds} s`);
    await pause(100);
  }
}

// A native player's first start as a script: its name, then Battle until it is in the room.
function nativeToBattle(name) {
  return [
    'expect-scene title 10', 'tap Canvas/Screen', 'tap Canvas/Screen', 'expect-scene create 30',
    'expect-active AppManager/LoadCanvas/Raycast false 10', `type Canvas/NameField ${name}`,
    'expect-scene setting 30', 'expect-active Canvas/MainMenu/Menus/TopMenu true 15', 'wait 1',
    'tap Canvas/MainMenu/Menus/TopMenu/BattleButton', 'expect-scene game 10',
    'expect-value GameManager room = Battle 20'];
}

// From the page opened to the menu of a new character named `name`.
async function signUpToTheMenu(page, name, shots) {
  await expectScene(page, 'title');
  if (shots) await shots('1-title');
  await tap(page, 'Canvas/Screen');
  await expectScene(page, 'create');
  await expectActive(page, 'AppManager/LoadCanvas/Raycast', false);
  if (shots) await shots('2-create');
  await tap(page, 'Canvas/NameField');
  await page.keyboard.type(name);
  if (shots) await shots('3-name');
  await page.keyboard.press('Enter');
  await expectScene(page, 'setting');
  await expectActive(page, 'AppManager/LoadCanvas/Raycast', false);
  if (shots) await shots('4-menu');
}

// What the browser downloads of the page: every file raw, and gzip-compressed as a server
// would send it.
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

// Runs a page test's `main` under the test's own deadline (inside CTest's), ends every program
// it started whatever the outcome, and exits non-zero when it failed or ran out of time.
function runTest(name, seconds, main) {
  const finish = (ok, why) => {
    clearTimeout(watchdog);
    endPrograms();
    if (ok) return console.log(`${name}: passed`);
    console.error(`${name}: ${why}`);
    process.exit(1);
  };
  const watchdog = setTimeout(() => finish(false, `no result within ${seconds} s`), seconds * 1000);
  main().then(() => finish(true), (e) => finish(false, e.message));
}

module.exports = {
  kStepSeconds, fail, options, start, openPhonePage, until, ask, word, expectAnswer, expectScene,
  expectActive,
  number, where, tap, pause, run, endPrograms, waitFor, nativeToBattle, signUpToTheMenu,
  downloadSize, runTest,
};
