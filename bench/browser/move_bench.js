#!/usr/bin/env node
// A move from a page's player to a native player's screen, timed from a real page: arena-room
// with both listeners, the web client in headless Chromium (a phone's shape, touch) joined over
// WebSocket, and a headless native arena in real time over ENet that watches it. The page's
// player makes short moves by touch strokes on the stick, left and right by turns, one every
// 1.5 s or a little more; the native player traces the page player's x at the end of every
// frame it changed in. A move's latency runs from the page's frame that first shows it to the
// native frame that does.
//
// The page and the native player each run 30 frames a second off one machine's clock, so within
// one native process every move meets the same phase between their frames and times the same.
// A new native process every few moves (--per-watcher, 3 by default) starts at a phase of its
// own, so a run samples many of them.
//
// The two ends are stamped on one clock. The native trace stamps its lines with the machine's
// monotonic clock (as bench/room/move_latency.sh reads them). The page has no such clock, so it
// stamps with Date.now(), the machine's wall clock, and this program turns those stamps into
// monotonic ones by the two clocks' offset, read here (process.hrtime is the monotonic clock)
// before and after the run: a wall clock that was set during the run shows as a drift and the
// run's figures are refused. A page stamp is the start of the animation frame callback that ran
// the game's frame, so the page's own update and drawing of that frame count into the latency.
//
// Usage: node move_bench.js --page DIR --modules DIR --chromium PATH --arena PATH
//                           --arena-room PATH [--moves N] [--per-watcher N]
//                           [--draw software|webgl] [--server-core N] [--watcher-core N]
//                           [--shots DIR]
//   --draw   the page's drawing path: SDL's software renderer (the default) or its WebGL one
//   --shots  a screenshot of the page after the first native session's moves
// Pin the page elsewhere: taskset -c 2,3 node bench/browser/move_bench.js ... --server-core 4
// --watcher-core 5. Prints each session's latencies, then p50, p99 and worst in ms with the load.
// It measures and prints; it never fails on a figure.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const phone = require('../../tests/browser/phone_page.js');

const kUsage = 'move_bench.js --page DIR --modules DIR --chromium PATH --arena PATH ' +
               '--arena-room PATH [--moves N] [--per-watcher N] [--draw software|webgl] ' +
               '[--server-core N] [--watcher-core N] [--shots DIR]';
const kQuietMs = 500;  // a move starts at the first change after this long without one
const kMoveEveryMs = 1500;
// Each stroke comes up to this much later than its turn, at random, so that strokes do not all
// land at one point of the page's frame.
const kJitterMs = 100;

// Wall clock minus monotonic clock in ms, averaged over about 20 ms of readings: Date.now()
// counts whole milliseconds, so a reading's true wall time lies half a millisecond on from it
// on average, and many readings close the rounding.
function wallMinusMonotonic() {
  let sum = 0;
  let n = 0;
  const until = process.hrtime.bigint() + 20000000n;
  for (;;) {
    const before = process.hrtime.bigint();
    const wall = Date.now();
    const after = process.hrtime.bigint();
    if (after - before < 20000n) {  // readings 20 us apart or less
      sum += wall + 0.5 - Number(before + after) / 2e6;
      n++;
    }
    if (after > until && n > 100) return sum / n;
  }
}

// The player's x in the page at the end of every frame it changed in, with the wall time at the
// start and the end of the animation frame callback that ran that frame. The game's loop calls
// Module.preMainLoop and Module.postMainLoop around each callback.
async function watchPageX(page, name) {
  await page.evaluate((name) => {
    const ask = (line) => Module.ccall('pa_page_inspect', 'string', ['string'], [line]);
    const x = () => ask(`value @Name=${name} x`);
    const frame = () => Number(ask('frame').split(' ').pop());
    window.paMoves = [];
    let last = x();
    let startedAt = 0;
    let firstFrame = 0;
    Module.preMainLoop = () => {
      startedAt = Date.now();
      firstFrame = frame();
    };
    Module.postMainLoop = () => {
      const now = x();
      if (now === last) return;
      last = now;
      window.paMoves.push({start: startedAt, end: Date.now(), frames: frame() - firstFrame, x: now});
    };
  }, name);
}

// One short move: a finger down on the stick, a few drag reports towards `dx` (each walks one
// frame's step), and up.
async function stroke(page, stick, dx) {
  await page.touchscreen.touchStart(stick.x, stick.y);
  for (let i = 1; i <= 4; i++) {
    await page.touchscreen.touchMove(stick.x + 8 * i * dx, stick.y);
    await phone.pause(40);
  }
  await page.touchscreen.touchEnd();
}

const load = () => fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

function pinned(core, program, argv) {
  return core === undefined ? phone.run(program, argv)
                            : phone.run('taskset', ['-c', core, program, ...argv]);
}

function summary(values) {
  const v = [...values].sort((a, b) => a - b);
  const at = (q) => v[Math.min(v.length - 1, Math.ceil(v.length * q) - 1)];
  const mean = v.reduce((s, x) => s + x, 0) / v.length;
  return `mean ${mean.toFixed(1)} ms, p50 ${v[Math.floor((v.length - 1) / 2)].toFixed(1)} ms, ` +
         `p99 ${at(0.99).toFixed(1)} ms, worst ${v[v.length - 1].toFixed(1)} ms`;
}

// The moves of one native session whose latencies can be told: each page move (its first
// change after kQuietMs without one, stamped on the monotonic clock) against the first change
// the native screen traced after it, unless that came after the next move.
function latencies(changes, toMonotonic, output) {
  const starts = [];
  let last = -Infinity;
  for (const c of changes) {
    if (c.start - last > kQuietMs)
      starts.push({start: toMonotonic(c.start), end: toMonotonic(c.end), frames: c.frames});
    last = c.start;
  }
  // The native screen's changes; its first line is where the page's player stood.
  const seen = [...output.matchAll(/^trace @Name=Mover x \S+ at ([\d.]+)$/gm)]
                   .map((m) => Number(m[1])).slice(1);
  const out = {starts: starts.length, fromStart: [], fromEnd: [],
               multi: starts.filter((s) => s.frames !== 1).length};
  let j = 0;
  for (let i = 0; i < starts.length; i++) {
    while (j < seen.length && seen[j] < starts[i].start) j++;
    if (j === seen.length) break;
    if (i + 1 < starts.length && seen[j] >= starts[i + 1].start) continue;  // not seen
    out.fromStart.push(seen[j] - starts[i].start);
    out.fromEnd.push(seen[j] - starts[i].end);
  }
  return out;
}

// The native watcher's script: its first start makes the character; later ones sign in.
function watcherScript(first, seconds) {
  const toBattle = first ? phone.nativeToBattle('Watcher') : [
    'expect-scene title 10', 'tap Canvas/Screen', 'expect-scene setting 30',
    'expect-active Canvas/MainMenu/Menus/TopMenu true 15', 'wait 1',
    'tap Canvas/MainMenu/Menus/TopMenu/BattleButton', 'expect-scene game 10',
    'expect-value GameManager room = Battle 20'];
  return [...toBattle, 'expect-active @Name=Mover true 90', 'trace @Name=Mover x',
          `wait ${seconds}`, ''].join('\n');
}

async function main() {
  const opt = phone.options(['page', 'modules', 'chromium', 'arena', 'arena-room'], kUsage);
  const moves = Number(opt.moves || 45);
  const perWatcher = Number(opt['per-watcher'] || 3);
  const draw = opt.draw || 'software';
  const loadBefore = load();

  const room = pinned(opt['server-core'], opt['arena-room'],
                      ['--bind', '127.0.0.1:0', '--ws-bind', '127.0.0.1:0', '--quiet']);
  const ports = await phone.waitFor('arena-room listening', () => {
    const m = room.printed.match(/^listening \S+ (\d+)\nws-listening \S+ (\d+)/m);
    return m && {enet: m[1], ws: m[2]};
  }, 10);
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'pa-move-'));
  let watcher = null;
  const startWatcher = (first) => {
    watcher = pinned(opt['watcher-core'], opt.arena,
                     ['--headless', '--realtime', '--script', '-', '--data-dir', dataDir,
                      '--room', `127.0.0.1:${ports.enet}`]);
    watcher.stdin.end(watcherScript(first, Math.ceil(perWatcher * kMoveEveryMs / 1000) + 60));
  };
  const watcherTracing = () => phone.waitFor('the native player tracing the page\'s',
                                             () => watcher.output.includes('ok trace @Name=Mover x'),
                                             90);
  startWatcher(true);

  const browsing = await phone.start(opt);
  const log = [];
  try {
    const page = await phone.openPhonePage(
        browsing.browser, log, draw === 'software' ? {SDL_RENDER_DRIVER: 'software'} : {});
    await page.goto(`${browsing.url}?room=ws://127.0.0.1:${ports.ws}`,
                    {waitUntil: 'load', timeout: phone.kStepSeconds * 1000});
    await phone.signUpToTheMenu(page, 'Mover');
    await phone.pause(1000);
    await phone.tap(page, 'Canvas/MainMenu/Menus/TopMenu/BattleButton');
    await phone.expectScene(page, 'game');
    await phone.expectActive(page, '@Name=Watcher', true, 90);
    const renderer = log.find((l) => l.includes('drawn by'))?.replace(/.*drawn by /, '');

    // The page's Date.now() reads the same wall clock as this program's.
    const before = Date.now();
    const inPage = await page.evaluate(() => Date.now());
    if (inPage < before || inPage > Date.now())
      phone.fail(`the page's wall clock is not this machine's (${inPage} outside [${before}, now])`);

    const offsetBefore = wallMinusMonotonic();
    const stick = await phone.where(page, 'Canvas/MovementPanel');
    const sessions = [];
    let pageFrames = 0;
    let pageSeconds = 0;
    for (let done = 0; done < moves; done += perWatcher) {
      if (done > 0) startWatcher(false);
      await watcherTracing();
      await phone.pause(1000);  // the native player settled in the room
      const frame0 = phone.number(await phone.ask(page, 'frame'));
      const started = Date.now();
      await watchPageX(page, 'Mover');
      for (let i = done; i < Math.min(moves, done + perWatcher); i++) {
        const due = started + (i - done + 1) * kMoveEveryMs + Math.random() * kJitterMs;
        await phone.pause(Math.max(0, due - Date.now()));
        await stroke(page, stick, i % 2 === 0 ? 1 : -1);
      }
      await phone.pause(kMoveEveryMs);
      pageFrames += phone.number(await phone.ask(page, 'frame')) - frame0;
      pageSeconds += (Date.now() - started) / 1000;
      sessions.push({changes: await page.evaluate(() => window.paMoves), watcher});
      if (opt.shots && done === 0) await page.screenshot({path: path.join(opt.shots, 'move.png')});
      watcher.kill('SIGTERM');
      await phone.waitFor('the native player gone', () => watcher.exitCode !== null ||
                                                          watcher.signalCode !== null, 10);
    }
    const offsetAfter = wallMinusMonotonic();
    const drift = offsetAfter - offsetBefore;
    if (Math.abs(drift) > 2)
      phone.fail(`the wall clock moved ${drift.toFixed(1)} ms against the monotonic one`);
    // A stamp of whole milliseconds lies half a millisecond on from its reading on average.
    const offset = (offsetBefore + offsetAfter) / 2;
    const toMonotonic = (wall) => wall + 0.5 - offset;

    const all = {starts: 0, fromStart: [], fromEnd: [], multi: 0};
    for (const [k, s] of sessions.entries()) {
      const l = latencies(s.changes, toMonotonic, s.watcher.output);
      console.log(`native session ${k + 1}: ${l.fromStart.map((v) => v.toFixed(1)).join(' ')}`);
      all.starts += l.starts;
      all.multi += l.multi;
      all.fromStart.push(...l.fromStart);
      all.fromEnd.push(...l.fromEnd);
    }
    if (!all.fromStart.length) phone.fail('no move of the page was seen on the native screen');
    console.log(`move_bench: ${all.fromStart.length} of ${all.starts} page moves seen on the ` +
                `native screen (${moves} strokes, ${sessions.length} native sessions), drawn by ` +
                `${renderer || draw}, page ${(pageFrames / pageSeconds).toFixed(1)} fps`);
    console.log(`from the page frame's start: ${summary(all.fromStart)}`);
    console.log(`from the page frame's end:   ${summary(all.fromEnd)}`);
    console.log(`page callbacks that ran other than one frame: ${all.multi}; clocks' drift ` +
                `${drift.toFixed(2)} ms; load ${loadBefore} -> ${load()}`);
  } catch (e) {
    e.message += '\nthe page said, last:\n  ' + log.slice(-20).join('\n  ') +
                 '\nthe native player said, last:\n' + (watcher?.output || '').slice(-2000);
    throw e;
  } finally {
    await browsing.close();
    fs.rmSync(dataDir, {recursive: true, force: true});
  }
}

// Every wait above has its deadline; this one bounds the whole run.
phone.runTest('move_bench',
              Number(phone.options([], kUsage).moves || 45) * (kMoveEveryMs / 1000 + 10) + 300,
              main);
