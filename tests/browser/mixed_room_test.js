#!/usr/bin/env node
// A page and a native player in one Battle room: a real arena-room with both listeners on
// loopback, the web client in headless Chromium (a phone's shape, touch) joined over WebSocket
// (?room=ws://...), and a headless native arena in real time joined over ENet. Each sees the
// other's name plate; the page's player walks to the native one by touch drags on the stick and
// attacks with a finger held down, and the native screen's hit points fall by the damage formula
// blow by blow; when the server is killed both go back to the menu with their records saved.
// Every wait has a deadline.
//
// Usage: node mixed_room_test.js --page DIR --modules DIR --shots DIR --chromium PATH
//                                --arena PATH --arena-room PATH --arena-ctl PATH
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const {execFileSync} = require('child_process');
const phone = require('./phone_page.js');

const kWholeRunSeconds = 280;
const kReach = 0.3;  // world units: as near as the walk brings the page's player

// The native player's script: a first start, Battle, the page's player's plate, a walk into the
// upper left corner (attacking all the way, as a finger down does), its own hit points traced
// from there on, and the menu once the server is gone.
function nativeScript(name) {
  return [
    ...phone.nativeToBattle(name), 'expect-active "@plate=Lv.1 Hero" true 90',
    'push Canvas/MovementPanel -1 1 7', `value @Name=${name} VIT`, `trace @Name=${name} HP`,
    `expect-value @Name=${name} HP < 200 120`, 'wait 3', `value @Name=${name} HP`,
    'expect-active Canvas/Dialog true 90', 'tap Canvas/Dialog/Panel/Ok', 'expect-scene setting 15',
    'wait 2', ''].join('\n');
}

// A character's place on the page's screen, in world units.
async function position(page, name) {
  const at = {};
  for (const axis of ['x', 'y']) {
    const answer = await phone.ask(page, `value @Name=${name} ${axis}`);
    if (!String(answer).startsWith('ok ')) phone.fail(`${name} is not on the page: ${answer}`);
    at[axis] = phone.number(answer);
  }
  return at;
}

// Walks the page's player `me` onto `them` as a phone player does: short strokes on the stick,
// each the way `them` stands on the page's screen (its y runs down, the world's up), until the
// two are within kReach.
async function walkTo(page, me, them, seconds) {
  const stick = await phone.where(page, 'Canvas/MovementPanel');
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const [a, b] = [await position(page, me), await position(page, them)];
    const dx = b.x - a.x;
    const dy = b.y - a.y;
    const left = Math.hypot(dx, dy);
    if (left < kReach) return;
    if (Date.now() > deadline)
      phone.fail(`${me} at ${JSON.stringify(a)} did not reach ${them} at ${JSON.stringify(b)}`);
    // A drag step moves the player one frame's walk, about 0.15 units: fewer near the end.
    const steps = Math.max(2, Math.min(12, Math.round(left / 0.15)));
    await page.touchscreen.touchStart(stick.x, stick.y);
    for (let i = 1; i <= steps; i++) {
      await page.touchscreen.touchMove(stick.x + 7 * i * dx / left, stick.y - 7 * i * dy / left);
      await phone.pause(40);
    }
    await page.touchscreen.touchEnd();
    await phone.pause(200);  // the walk's last state reaches the room
  }
}

// The player named `name` in an embedded database's folder, as arena-ctl shows it.
function record(opt, dir, name) {
  const shown = execFileSync(opt['arena-ctl'], ['--embedded', dir, 'player', 'show', name],
                             {encoding: 'utf8', timeout: 30000});
  const level = shown.match(/^level (\d+)/m);
  const weapon = shown.match(/^slot 0: item (\d+) +exp (\d+)/m);
  if (!level || !weapon) phone.fail(`arena-ctl shows no player ${name}:\n${shown}`);
  return {level: Number(level[1]), item: Number(weapon[1]), itemExp: Number(weapon[2]), shown};
}

// The page's embedded database, copied out of its data folder into `dir` for arena-ctl.
async function copyPageDatabase(page, dir) {
  const bytes = await page.evaluate(() => Array.from(FS.readFile('/data/cloud.sqlite3')));
  fs.writeFileSync(path.join(dir, 'cloud.sqlite3'), Buffer.from(bytes));
}

// Every hit point value the native player's trace printed, in order.
function tracedHp(output, name) {
  const re = new RegExp(`^trace @Name=${name} HP (-?\\d+) at`, 'gm');
  return [...output.matchAll(re)].map((m) => Number(m[1]));
}

async function main() {
  const opt = phone.options(['page', 'modules', 'shots', 'chromium', 'arena', 'arena-room',
                             'arena-ctl'],
                            'mixed_room_test.js --page DIR --modules DIR --shots DIR ' +
                                '--chromium PATH --arena PATH --arena-room PATH --arena-ctl PATH');
  // Only this run's screenshots are in the folder afterwards.
  fs.rmSync(opt.shots, {recursive: true, force: true});
  fs.mkdirSync(opt.shots, {recursive: true});

  const room = phone.run(opt['arena-room'], ['--bind', '127.0.0.1:0', '--ws-bind', '127.0.0.1:0']);
  const ports = await phone.waitFor('arena-room listening', () => {
    const m = room.printed.match(/^listening \S+ (\d+)\nws-listening \S+ (\d+)/m);
    return m && {enet: m[1], ws: m[2]};
  }, 10);

  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'pa-mixed-'));
  const pageCopy = fs.mkdtempSync(path.join(os.tmpdir(), 'pa-mixed-page-'));
  const bob = phone.run(opt.arena, ['--headless', '--realtime', '--script', '-', '--data-dir', dataDir,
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
      // Both in one room: each shows the other's name plate.
      await phone.expectActive(page, '@plate=Lv.1 Bob', true, 90);
      await page.screenshot({path: path.join(opt.shots, 'mixed-1-met.png')});
      await phone.waitFor('the native player sees the page\'s and walks to its corner',
                    () => bob.output.includes('ok push Canvas/MovementPanel'), 90);

      // The page's player walks to the native one and attacks, a finger held on the field.
      await walkTo(page, 'Hero', 'Bob', 60);
      await page.screenshot({path: path.join(opt.shots, 'mixed-2-reached.png')});
      const strength = phone.number(await phone.ask(page, 'value @Name=Hero STR'));
      await page.touchscreen.touchStart(195, 300);
      try {
        await phone.waitFor('the native player hit', () => bob.output.includes('ok value @Name=Bob HP'), 90);
        await page.screenshot({path: path.join(opt.shots, 'mixed-3-hit.png')});
      } finally {
        await page.touchscreen.touchEnd();
      }

      // The server dies: both players are told and go back to the menu.
      room.kill('SIGKILL');
      await phone.expectActive(page, 'Canvas/Dialog', true, 60);
      await page.screenshot({path: path.join(opt.shots, 'mixed-4-lost.png')});
      await phone.tap(page, 'Canvas/Dialog/Panel/Ok');
      await phone.expectScene(page, 'setting');
      const code = await phone.waitFor('the native player done',
                                 () => bob.exitCode !== null && {code: bob.exitCode}, 60);
      if (code.code !== 0) phone.fail('the native player failed:\n' + bob.output.slice(-3000));

      // On the native screen each blow took the page's strength less its defence (at least 1).
      const vit = bob.output.match(/^ok value @Name=Bob VIT (\d+)/m);
      if (!vit || !(strength > 0)) phone.fail(`no strength ${strength} or defence to check by`);
      let damage = strength - Number(vit[1]);
      if (damage < 2) damage = 1;
      const hp = tracedHp(bob.output, 'Bob');
      if (hp[0] !== 200 || hp.length < 2)
        phone.fail(`the native screen's hit points did not fall from 200: ${hp.join(' ')}`);
      for (let i = 1; i < hp.length; i++) {
        const fall = hp[i - 1] - hp[i];
        if (!(fall > 0 && fall % damage === 0))
          phone.fail(`a fall of ${fall} is not blows of ${damage}: ${hp.join(' ')}`);
      }

      // Both records were saved on the way back: each player's weapon gained by its attacks.
      // The page's is read back from the browser's storage after a reload.
      const bobs = record(opt, dataDir, 'Bob');
      if (bobs.level !== 1 || !(bobs.itemExp > 0))
        phone.fail('the native player\'s record was not saved:\n' + bobs.shown);
      await phone.pause(1000);  // the save's copy to the browser's storage is under way
      const storage = await phone.until(page, 'the data folder stored', () => {
        const s = window.paStorage;
        return (!s.persistent || (!s.syncing && !s.pending)) && s;
      });
      if (!storage.persistent) phone.fail('the page cannot keep its data: ' + storage.lastError);
      await page.reload({waitUntil: 'load', timeout: phone.kStepSeconds * 1000});
      await phone.expectScene(page, 'title');
      await phone.tap(page, 'Canvas/Screen');
      await phone.expectScene(page, 'setting');
      await copyPageDatabase(page, pageCopy);
      const heros = record(opt, pageCopy, 'Hero');
      if (heros.level !== 1 || !(heros.itemExp > 0))
        phone.fail('the page\'s record was not kept:\n' + heros.shown);
      console.log(`mixed_room_test: the native screen's hit points ${hp.join(' ')} (blows of ` +
                  `${damage}); weapon experience kept: page ${heros.itemExp}, native ${bobs.itemExp}`);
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
    fs.rmSync(pageCopy, {recursive: true, force: true});
  }
}

phone.runTest('mixed_room_test', kWholeRunSeconds, main);
