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
const phone = require('./phone_page.js');

const kWholeRunSeconds = 270;
const children = [];

// A program of the test's own, its output kept; ended with the test.
function run(program, argv, input) {
  const child = spawn(program, argv, {stdio: ['pipe', 'pipe', 'pipe']});
  child.output = '';
  child.printed = '';  // standard output alone
  child.stdout.on('data', (d) => { child.output += d; child.printed += d; });
  child.stderr.on('data', (d) => { child.output += d; });
  if (input !== undefined) child.stdin.end(input);
  children.push(child);
  return child;
}

// Waits for a program of the test's to say or do what `probe` looks for.
async function waitFor(what, probe, seconds) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const v = probe();
    if (v) return v;
    if (Date.now() > deadline) phone.fail(`${what}: not within ${seconds} s`);
    await phone.pause(100);
  }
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
  const opt = phone.options(['page', 'modules', 'shots', 'chromium', 'arena', 'arena-room'],
                            'mixed_room_test.js --page DIR --modules DIR --shots DIR ' +
                                '--chromium PATH --arena PATH --arena-room PATH');
  fs.mkdirSync(opt.shots, {recursive: true});

  const room = run(opt['arena-room'], ['--bind', '127.0.0.1:0', '--ws-bind', '127.0.0.1:0']);
  const ports = await waitFor('arena-room listening', () => {
    const m = room.printed.match(/^listening \S+ (\d+)\nws-listening \S+ (\d+)/m);
    return m && {enet: m[1], ws: m[2]};
  }, 10);

  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'pa-mixed-'));
  const bob = run(opt.arena, ['--headless', '--realtime', '--script', '-', '--data-dir', dataDir,
                              '--room', `127.0.0.1:${ports.enet}`], nativeScript('Bob'));

  const browsing = await phone.start(opt);
  const log = [];
  try {
    const page = await phone.openPhonePage(browsing.browser, log);
    await page.goto(`${browsing.url}?room=ws://127.0.0.1:${ports.ws}`,
                    {waitUntil: 'load', timeout: phone.kStepSeconds * 1000});
    try {
      await phone.signUpToTheMenu(page, 'Hero');
      await phone.pause(1000);
      await phone.tap(page, 'Canvas/MainMenu/Menus/TopMenu/BattleButton');
      await phone.expectScene(page, 'game');
      await phone.expectAnswer(page, 'value GameManager room', 'ok value GameManager room Battle');
      // Both in one room: the page shows the native player (its plate is in the screenshot; the
      // page's inspection reads one word a path, and a plate's text has a blank).
      await phone.expectActive(page, '@Name=Bob', true, 90);
      await phone.expectAnswer(page, 'value @Name=Bob level', 'ok value @Name=Bob level 1');
      await page.screenshot({path: path.join(opt.shots, 'mixed-1-met.png')});
      await waitFor('the native player sees the page\'s',
                    () => bob.output.includes('ok value @Name=Bob HP'), 60);
      // The server dies: both players are told and go back to the menu.
      room.kill('SIGKILL');
      await phone.expectActive(page, 'Canvas/Dialog', true, 60);
      await page.screenshot({path: path.join(opt.shots, 'mixed-3-lost.png')});
      await phone.tap(page, 'Canvas/Dialog/Panel/Ok');
      await phone.expectScene(page, 'setting');
      const code = await waitFor('the native player done',
                                 () => bob.exitCode !== null && {code: bob.exitCode}, 60);
      if (code.code !== 0) phone.fail('the native player failed:\n' + bob.output.slice(-3000));
    } catch (e) {
      await page.screenshot({path: path.join(opt.shots, 'mixed-failed.png')}).catch(() => {});
      throw e;
    }
  } catch (e) {
    e.message += '\nthe page said, last:\n  ' + log.slice(-30).join('\n  ') +
                 '\nthe native player said, last:\n' + bob.output.slice(-2500);
    throw e;
  } finally {
    await browsing.close();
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
