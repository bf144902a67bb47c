#!/usr/bin/env node
// A page and a native player meet in one Battle room of a fleet: three arena-room processes
// sharing a private Redis as their room directory (started by with_fleet), the native player
// (headless arena in real time, over ENet) at one process, the page (headless Chromium, a
// phone's shape, over WebSocket) at a process that does not own the room, so the page is
// handed over to the owner's WebSocket listener. Both end in the one room on the owner and see
// each other's name plates. Every wait has a deadline.
//
// Usage: with_fleet 3 SECONDS node fleet_room_test.js --page DIR --modules DIR --shots DIR
//                   --chromium PATH --arena PATH --arena-room PATH
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const {execFile} = require('child_process');
const phone = require('./phone_page.js');

const kWholeRunSeconds = 240;

// The directory as `arena-room --status` prints it: the live processes and their rooms.
function fleetStatus(arenaRoom, redis) {
  return new Promise((resolve) => {
    execFile(arenaRoom, ['--status', '--directory', redis], {timeout: 5000}, (error, out) => {
      if (error) return resolve(null);
      const status = {processes: [], rooms: []};
      for (const line of out.split('\n')) {
        let m = line.match(/^process (\S+) (\S+) players (\d+) rooms (\d+)/);
        if (m) status.processes.push({id: m[1], address: m[2], players: Number(m[3])});
        m = line.match(/^room "(.*)" version \S+ on (\S+) players (\d+)\//);
        if (m) status.rooms.push({name: m[1], owner: m[2], players: Number(m[3])});
      }
      resolve(status);
    });
  });
}

// The native player: in Battle, it waits to see the page's player, then for it to leave.
function nativeScript(name) {
  return [...phone.nativeToBattle(name), 'expect-active "@plate=Lv.1 Hero" true 90',
          `value @Name=${name} HP`, 'expect-active "@plate=Lv.1 Hero" false 60', ''].join('\n');
}

async function main() {
  const opt = phone.options(['page', 'modules', 'shots', 'chromium', 'arena', 'arena-room'],
                            'with_fleet 3 SECONDS node fleet_room_test.js --page DIR ' +
                                '--modules DIR --shots DIR --chromium PATH --arena PATH ' +
                                '--arena-room PATH');
  const fleet = {
    redis: process.env.PA_FLEET_REDIS,
    enet: (process.env.PA_FLEET_SERVERS || '').split(',').filter(Boolean),
    ws: (process.env.PA_FLEET_WS || '').split(',').filter(Boolean),
  };
  if (!fleet.redis || fleet.enet.length < 3 || fleet.ws.length !== fleet.enet.length)
    phone.fail('no fleet of three in PA_FLEET_*: run the test through with_fleet');
  fs.mkdirSync(opt.shots, {recursive: true});
  const status = () => fleetStatus(opt['arena-room'], fleet.redis);

  // The native player comes in at the first process; the directory puts Battle where it will.
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'pa-fleet-room-'));
  const bob = phone.run(opt.arena, ['--headless', '--realtime', '--script', '-', '--data-dir',
                                    dataDir, '--room', fleet.enet[0]],
                        nativeScript('Bob'));
  const browsing = await phone.start(opt);
  const log = [];
  try {
    const where = await phone.waitFor('Battle in the directory', async () => {
      const s = await status();
      const room = s && s.rooms.find((r) => r.name === 'Battle' && r.players === 1);
      const owner = room && s.processes.find((p) => p.id === room.owner);
      return owner && {id: owner.id, index: fleet.enet.indexOf(owner.address)};
    }, 90);
    if (where.index < 0) phone.fail(`Battle's owner is no process of the fleet`);
    // The page comes in at a process that neither owns Battle nor took the native player.
    const entry = [0, 1, 2].find((i) => i !== 0 && i !== where.index);

    const page = await phone.openPhonePage(browsing.browser, log);
    await page.goto(`${browsing.url}?room=${fleet.ws[entry]}`,
                    {waitUntil: 'load', timeout: phone.kStepSeconds * 1000});
    try {
      await phone.signUpToTheMenu(page, 'Hero');
      await phone.pause(1000);
      await phone.tap(page, 'Canvas/MainMenu/Menus/TopMenu/BattleButton');
      await phone.expectScene(page, 'game');
      await phone.expectAnswer(page, 'value GameManager room', 'ok value GameManager room Battle');
      // The page went on to the owner's WebSocket listener, as the fleet advertises it.
      const ownerWs = fleet.ws[where.index].replace('ws://', '');
      await phone.waitFor('the page handed over to the room\'s owner',
                          () => log.some((l) => l.includes(`the room lives on ${ownerWs}`)), 10);
      // Each sees the other's name plate.
      await phone.expectActive(page, '@plate=Lv.1 Bob', true, 90);
      await page.screenshot({path: path.join(opt.shots, 'fleet-1-met.png')});
      await phone.waitFor('the native player sees the page\'s',
                          () => bob.output.includes('ok value @Name=Bob HP'), 60);
      // One room, on its owner: both players there, none left at the page's first process.
      await phone.waitFor('both players on Battle\'s owner in the directory', async () => {
        const s = await status();
        const room = s && s.rooms.find((r) => r.name === 'Battle');
        const byAddress = (i) => s.processes.find((p) => p.address === fleet.enet[i]);
        return room && room.owner === where.id && room.players === 2 &&
               byAddress(where.index)?.players === 2 && byAddress(entry)?.players === 0;
      }, 10);
      // The page's player leaves; the native player sees it go.
      await page.close();
      const code = await phone.waitFor('the native player done',
                                       () => bob.exitCode !== null && {code: bob.exitCode}, 90);
      if (code.code !== 0) phone.fail('the native player failed:\n' + bob.output.slice(-3000));
    } catch (e) {
      if (!page.isClosed())
        await page.screenshot({path: path.join(opt.shots, 'fleet-failed.png')}).catch(() => {});
      throw e;
    }
  } catch (e) {
    e.message += '\nthe page said, last:\n  ' + log.slice(-30).join('\n  ') +
                 '\nthe native player said, last:\n' + bob.output.slice(-2500) +
                 '\nthe directory:\n' + JSON.stringify(await status());
    throw e;
  } finally {
    await browsing.close();
    fs.rmSync(dataDir, {recursive: true, force: true});
  }
}

phone.runTest('fleet_room_test', kWholeRunSeconds, main);
