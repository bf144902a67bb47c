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
const path = require('path');
const {execFileSync} = require('child_process');
const phone = require('./phone_page.js');

const kWholeRunSeconds = 200;

function args() {
  const out = phone.options(['page', 'modules', 'shots', 'chromium', 'arena-ctl', 'version'],
                            'parse_page_test.js --page DIR --modules DIR --shots DIR ' +
                                '--chromium PATH --arena-ctl PATH --version VERSION');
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

async function main() {
  const opt = args();
  fs.mkdirSync(opt.shots, {recursive: true});
  ctl(opt, 'init');
  ctl(opt, 'version', 'set', '--android', opt.version, '--ios', opt.version, '--exp', '100');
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
  } catch (e) {
    e.message += '\nthe page said, last:\n  ' + log.slice(-30).join('\n  ');
    throw e;
  } finally {
    await run.close();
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
