#!/usr/bin/env node
// The web client in a real browser: Debian's headless Chromium in a phone's shape (390 x 844 CSS
// pixels, device scale 3, touch, mobile), driven over the DevTools protocol. It opens the page,
// reaches the title, taps through to a new character with a typed name, opens every tab of the
// menu, enters Battle and walks with touch drags on the stick, enters Event and Zonbi, then
// reloads and is signed in to the same account; a browser that keeps no IndexedDB is told so
// on the title. Each step leaves a screenshot in the shots folder; every wait has a deadline.
//
// Usage: node page_test.js --page DIR --modules DIR --shots DIR --chromium PATH
//   --page     the built page folder (build/web/page)
//   --modules  the folder holding node_modules/puppeteer-core (tools/setup.d/web installs it)
'use strict';
const fs = require('fs');
const path = require('path');
const phone = require('./phone_page.js');

const kWholeRunSeconds = 240;  // the test's own deadline, inside CTest's

// What the page printed, shown when a step fails.
const log = [];

async function play(browser, url, shotsDir) {
  const page = await phone.openPhonePage(browser, log);
  const shot = (name) => page.screenshot({path: path.join(shotsDir, name + '.png')});

  // 1-2. The title, with the data folder kept in the browser's storage; a tap makes an account
  // and the name entry takes a typed name.
  await page.goto(url, {waitUntil: 'load', timeout: phone.kStepSeconds * 1000});
  await phone.expectScene(page, 'title');
  const storage = await page.evaluate(() => window.paStorage);
  if (!storage.persistent) phone.fail('the page cannot keep its data: ' + storage.lastError);
  const canvas = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
  if (canvas[0] !== 390 * 3 || canvas[1] !== 844 * 3)
    phone.fail(`the canvas draws ${canvas.join(' x ')} pixels, not the phone's 1170 x 2532`);
  await phone.signUpToTheMenu(page, 'Hero', shot);

  // 3. Every tab of the menu, each showing its own menu.
  for (let i = 0; i < 5; i++) {
    await phone.tap(page, `Canvas/MainMenu/Tabs/Tab${i}/Button`);
    await phone.pause(700);
    await shot(`5-tab${i}`);
  }

  // 4. Battle against the page's own room, and a walk right by a touch drag on the stick.
  await phone.tap(page, 'Canvas/MainMenu/Tabs/Tab0/Button');
  await phone.pause(500);
  await phone.tap(page, 'Canvas/MainMenu/Menus/TopMenu/BattleButton');
  await phone.expectScene(page, 'game');
  const x = 'value @Name=Hero x';
  await phone.until(page, 'the player in the game', (line) =>
    Module.ccall('pa_page_inspect', 'string', ['string'], [line]).startsWith('ok '), x);
  const before = phone.number(await phone.ask(page, x));
  await shot('6-battle');
  const stick = await phone.where(page, 'Canvas/MovementPanel');
  await page.touchscreen.touchStart(stick.x, stick.y);
  for (let i = 1; i <= 10; i++) {
    await page.touchscreen.touchMove(stick.x + 6 * i, stick.y);
    await phone.pause(50);
  }
  await phone.pause(1500);
  await shot('7-walk');
  await page.touchscreen.touchEnd();
  const after = phone.number(await phone.ask(page, x));
  if (!(after > before)) phone.fail(`a drag right on the stick did not walk right: x ${before} then ${after}`);

  // 5. Event and Zonbi against the page's own room too, each with the player in it, and back.
  const backToTheMenu = async () => {
    await phone.tap(page, 'Canvas/ReturnButton');
    await phone.expectScene(page, 'setting');
    await phone.expectActive(page, 'AppManager/LoadCanvas/Raycast', false);
  };
  for (const [tab, menu, scene] of [['Tab3', 'EventMenu', 'event'], ['Tab4', 'ZonbiMenu', 'zonbi']]) {
    await backToTheMenu();
    await phone.tap(page, `Canvas/MainMenu/Tabs/${tab}/Button`);
    await phone.pause(500);
    await phone.tap(page, `Canvas/MainMenu/Menus/${menu}/BattleButton`);
    await phone.expectScene(page, scene);
    await phone.until(page, `the player in ${scene}`, (line) =>
      Module.ccall('pa_page_inspect', 'string', ['string'], [line]).startsWith('ok '), x);
    await phone.pause(1000);  // the scene's cover fades out
    await shot(`8-${scene}`);
  }
  await backToTheMenu();

  // 6. A reload signs the same account in and goes straight to the menu.
  await phone.until(page, 'the data folder stored',
                    () => !window.paStorage.syncing && window.paStorage.syncs > 0);
  const mark = log.length;
  await page.reload({waitUntil: 'load', timeout: phone.kStepSeconds * 1000});
  await phone.expectScene(page, 'title');
  await shot('9-reload-title');
  await phone.tap(page, 'Canvas/Screen');
  await phone.expectScene(page, 'setting');
  await shot('10-reload-menu');
  const sinceReload = log.slice(mark);
  if (sinceReload.some((l) => l.includes('新規登録に成功')))
    phone.fail('the reload signed a new account up instead of the stored one');
  if (!sinceReload.some((l) => l.includes('ログインに成功')))
    phone.fail('the reload did not sign the stored account in');
  const errors = log.filter((l) => l.startsWith('pageerror'));
  if (errors.length) phone.fail('the page threw: ' + errors.join('\n'));
}

// A browser that keeps no IndexedDB for the page still plays, and the title says the account
// will not be kept.
async function withoutStorage(browser, url, shotsDir) {
  const context = await browser.createBrowserContext();
  try {
    const page = await phone.openPhonePage(context, log);
    await page.evaluateOnNewDocument(() => {
      Object.defineProperty(window, 'indexedDB', {value: undefined});
    });
    await page.goto(url, {waitUntil: 'load', timeout: phone.kStepSeconds * 1000});
    await phone.expectScene(page, 'title');
    const said = await page.evaluate(() => {
      const banner = document.getElementById('storage');
      return {persistent: window.paStorage.persistent, shown: getComputedStyle(banner).display,
              text: banner.textContent};
    });
    await phone.pause(500);  // the title's first frames at the phone's size
    await page.screenshot({path: path.join(shotsDir, '11-no-storage-title.png')});
    if (said.persistent) phone.fail('a page without IndexedDB says it keeps its data');
    if (said.shown === 'none' || !said.text.includes('保存できません'))
      phone.fail('a page without IndexedDB does not say so on the title: ' + JSON.stringify(said));
  } finally {
    await context.close();
  }
}

async function main() {
  const opt = phone.options(['page', 'modules', 'shots', 'chromium'],
                            'page_test.js --page DIR --modules DIR --shots DIR --chromium PATH');
  // Only this run's screenshots are in the folder afterwards.
  fs.rmSync(opt.shots, {recursive: true, force: true});
  fs.mkdirSync(opt.shots, {recursive: true});
  const run = await phone.start(opt);
  try {
    await play(run.browser, run.url, opt.shots);
    await withoutStorage(run.browser, run.url, opt.shots);
  } finally {
    await run.close();
  }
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
