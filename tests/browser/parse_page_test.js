#!/usr/bin/env node
// The page and a native player on one real Parse Server: the web client in headless Chromium
// (a phone's shape, touch) opened with ?parse=URL&app-id=ID, its requests going out through the
// browser's fetch across origins, and a headless native arena with --parse. The server is
// prepared as an operator prepares it (arena-ctl init, version); the page's first start signs an
// account up and names a character, and the server's ranking board, as arena-ctl prints it, then
// holds that player; the native player signs up after it, and each then sees both on the
// ranking board of its own menu. Run under tests/services/cloud/with_parse_server.sh, which
// names the server in PA_PARSE_URL, PA_PARSE_APP_ID and PA_PARSE_MASTER_KEY_FILE. Every wait
// has a deadline.
//
// Usage: node parse_page_test.js --page DIR --modules DIR --shots DIR --chromium PATH
//                                --arena-ctl PATH --arena PATH --version VERSION
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const {execFileSync} = require('child_process');
const phone = require('./phone_page.js');

const kWholeRunSeconds = 240;
const kBoard = 'Canvas/MainMenu/Menus/RankMenu/Board';
const kRankTab = 'Canvas/MainMenu/Tabs/Tab2/Button';

function args() {
  const out = phone.options(['page', 'modules', 'shots', 'chromium', 'arena-ctl', 'arena',
                             'version'],
                            'parse_page_test.js --page DIR --modules DIR --shots DIR ' +
                                '--chromium PATH --arena-ctl PATH --arena PATH --version VERSION');
  for (const env of ['PA_PARSE_URL', 'PA_PARSE_APP_ID', 'PA_PARSE_MASTER_KEY_FILE'])
    if (!process.env[env]) phone.fail(`${env} is not set: run under with_parse_server.sh`);
  return out;
}

// arena-ctl with the operator's master key, on the test's server; its output.
function ctl(opt, ...words) {
  return execFileSync(opt['arena-ctl'], ['--parse', process.env.PA_PARSE_URL, '--app-id',
                                         process.env.PA_PARSE_APP_ID, '--master-key-file',
                                         process.env.PA_PARSE_MASTER_KEY_FILE, ...words],
                      {encoding: 'utf8', timeout: 30000});
}

// The server's own view, with the master key: the players named `name`.
async function playersNamed(name) {
  const key = fs.readFileSync(process.env.PA_PARSE_MASTER_KEY_FILE, 'utf8').trim();
  const where = encodeURIComponent(JSON.stringify({playerName: name}));
  const answer = await fetch(`${process.env.PA_PARSE_URL}/classes/player?where=${where}`, {
    headers: {'X-Parse-Application-Id': process.env.PA_PARSE_APP_ID, 'X-Parse-Master-Key': key},
  });
  if (!answer.ok) phone.fail(`the server answered ${answer.status} to the test's own query`);
  return (await answer.json()).results;
}

// Asks the server until it holds the player named `name`, or fails.
async function storedPlayer(name) {
  const deadline = Date.now() + phone.kStepSeconds * 1000;
  for (;;) {
    const players = await playersNamed(name);
    if (players.length === 1) return players[0];
    if (Date.now() > deadline) phone.fail(`the server does not hold ${name}`);
    await phone.pause(200);
  }
}

// The native player's first start on the server, then its ranking board once it holds two:
// the names of its first two rows, printed.
function nativeScript(name, shot) {
  return [
    'expect-scene title 10', 'tap Canvas/Screen', 'expect-scene create 30',
    'expect-active AppManager/LoadCanvas/Raycast false 10', `type Canvas/NameField ${name}`,
    'expect-scene setting 30', 'expect-active AppManager/LoadCanvas/Raycast false 15',
    `tap ${kRankTab}`, `expect-text ${kBoard}/Row1/Level "Lv 1" 30`, 'wait 1',
    `screenshot ${phone.word(shot)}`, `text ${kBoard}/Row0/Name`, `text ${kBoard}/Row1/Name`,
    ''].join('\n');
}

// The names of the first two rows of a board, as a sorted list.
const firstTwo = (names) => names.slice().sort().join(', ');

async function main() {
  const opt = args();
  // Only this run's screenshots are in the folder afterwards.
  fs.rmSync(opt.shots, {recursive: true, force: true});
  fs.mkdirSync(opt.shots, {recursive: true});
  ctl(opt, 'init');
  ctl(opt, 'version', 'set', '--android', opt.version, '--ios', opt.version, '--exp', '100');
  const nativeDir = fs.mkdtempSync(path.join(os.tmpdir(), 'pa-parse-native-'));
  const run = await phone.start(opt);
  const query = new URLSearchParams({parse: process.env.PA_PARSE_URL,
                                     'app-id': process.env.PA_PARSE_APP_ID});
  const log = [];
  try {
    const page = await phone.openPhonePage(run.browser, log);
    await page.goto(`${run.url}?${query}`, {waitUntil: 'load', timeout: phone.kStepSeconds * 1000});
    if ((await playersNamed('Webby')).length !== 0) phone.fail('the server had the player before the test');
    await phone.signUpToTheMenu(page, 'Webby');
    await page.screenshot({path: path.join(opt.shots, 'parse-menu.png')});
    const player = await storedPlayer('Webby');
    if (player.level !== 1) phone.fail('the stored player is not a new one: ' + JSON.stringify(player));
    if (!log.some((l) => l.includes('新規登録に成功'))) phone.fail('the page did not sign up');
    const board = ctl(opt, 'rank');
    if (!/Lv +1 +Webby$/m.test(board)) phone.fail('the page\'s player is not on the board:\n' + board);
    console.log('parse: the page signed up and its player is on the server');

    // A native player signs up on the same server, and its board shows both.
    const native = phone.run(opt.arena, ['--headless', '--realtime', '--script', '-',
                                         '--data-dir', nativeDir, '--room', '127.0.0.1:0',
                                         '--parse', process.env.PA_PARSE_URL,
                                         '--app-id', process.env.PA_PARSE_APP_ID],
                             nativeScript('Bob', path.join(opt.shots, 'parse-native-rank.png')));
    await phone.waitFor('the native player done', () => native.exitCode !== null, 120);
    if (native.exitCode !== 0) phone.fail('the native player failed:\n' + native.output.slice(-3000));
    if ((await storedPlayer('Bob')).level !== 1) phone.fail('the server holds no new player Bob');
    const shownNatively = [0, 1].map((row) => {
      const m = native.output.match(new RegExp(`^ok text ${kBoard}/Row${row}/Name (.*)$`, 'm'));
      return m ? m[1] : '';
    });
    if (firstTwo(shownNatively) !== 'Bob, Webby')
      phone.fail('the native board does not show both players: ' + shownNatively.join(', '));

    // The page's board, opened now, shows both too.
    await phone.tap(page, kRankTab);
    await phone.expectAnswer(page, `text ${kBoard}/Row1/Level`, `ok text ${kBoard}/Row1/Level Lv 1`);
    await phone.pause(700);  // the menu's opening slide
    await page.screenshot({path: path.join(opt.shots, 'parse-rank.png')});
    const shownOnThePage = [];
    for (const row of [0, 1]) {
      const answer = await phone.ask(page, `text ${kBoard}/Row${row}/Name`);
      shownOnThePage.push(String(answer).replace(`ok text ${kBoard}/Row${row}/Name `, ''));
    }
    if (firstTwo(shownOnThePage) !== 'Bob, Webby')
      phone.fail('the page\'s board does not show both players: ' + shownOnThePage.join(', '));
    console.log('parse: the page and the native player see each other on their boards');
  } catch (e) {
    e.message += '\nthe page said, last:\n  ' + log.slice(-30).join('\n  ');
    throw e;
  } finally {
    phone.endPrograms();
    await run.close();
    fs.rmSync(nativeDir, {recursive: true, force: true});
  }
}

phone.runTest('parse_page_test', kWholeRunSeconds, main);
