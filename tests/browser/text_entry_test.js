#!/usr/bin/env node
// The name entry in a phone's browser: the page's own input lies over the focused entry, so a
// tap on the entry lands on a real input (what raises a phone's keyboard); a Japanese input
// method's composition is shown and then committed into the entry, Backspace and typing edit
// it, and Return ends the edit. Once on each drawing path: WebGL, and software, which must
// cover the canvas's device pixels. Every wait has a deadline.
//
// Usage: node text_entry_test.js --page DIR --modules DIR --shots DIR --chromium PATH
'use strict';
const path = require('path');
const phone = require('./phone_page.js');

const kWholeRunSeconds = 200;  // the test's own deadline, inside CTest's

// Waits until the name entry shows `want`.
const expectEntry = (page, want) =>
    phone.until(page, `the entry to read "${want}"`, (w) => typeof Module !== 'undefined' &&
        Module.calledRun &&
        Module.ccall('pa_page_inspect', 'string', ['string'], ['text Canvas/NameField']) ===
            'ok text Canvas/NameField ' + w, want);

async function typeAName(browser, url, drawing, shots) {
  const log = [];
  // A profile of its own: each run starts as a first start, with no account kept.
  const context = await browser.createBrowserContext();
  const page = await phone.openPhonePage(context, log, drawing.environment);
  const shot = (name) => page.screenshot({path: path.join(shots, `${drawing.name}-${name}.png`)});
  try {
    await page.goto(url, {waitUntil: 'load', timeout: phone.kStepSeconds * 1000});
    await phone.expectScene(page, 'title');
    await phone.tap(page, 'Canvas/Screen');
    await phone.expectScene(page, 'create');
    await phone.expectActive(page, 'AppManager/LoadCanvas/Raycast', false);

    const canvas = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
    if (canvas[0] !== 390 * 3 || canvas[1] !== 844 * 3)
      phone.fail(`${drawing.name}: the canvas has ${canvas} pixels, not the phone's 1170,2532`);

    if (drawing.software) {
      // The last corner of the canvas is drawn too: the frame covers the device pixels, not a
      // CSS-sized corner of them. The name screen is dark blue to its edges once it has faded in
      // from black, which a page drawing at full speed may still be doing as it opens.
      await phone.until(page, `${drawing.name}: the canvas's last corner drawn`, () => {
        const corner = Module.canvas.getContext('2d').getImageData(1165, 2525, 1, 1).data;
        return corner[3] === 255 && corner[0] + corner[1] + corner[2] > 0;
      }, undefined, 10);
    }

    // The name screen gives its entry the focus as it opens: the page's input lies over the
    // entry, so the player's tap lands on a real input, which is what raises a phone's keyboard.
    await phone.until(page, 'the input to have the focus', () =>
        document.activeElement?.tagName === 'INPUT');
    await page.evaluate(() => window.addEventListener('touchend', (e) => {
      window.tapTarget = e.target.tagName;
    }, {once: true}));
    await phone.tap(page, 'Canvas/NameField');
    const target = await page.evaluate(() => window.tapTarget);
    if (target !== 'INPUT') phone.fail(`${drawing.name}: the tap on the entry went to ${target}`);

    const cdp = await page.target().createCDPSession();
    await cdp.send('Input.imeSetComposition', {text: 'ゆうしゃ', selectionStart: 4, selectionEnd: 4});
    await phone.pause(300);
    await shot('composing');
    // What is being composed is shown over the screen, not yet in the entry.
    const composing = await phone.ask(page, 'text Canvas/NameField');
    if (composing !== 'ok text Canvas/NameField ')
      phone.fail(`${drawing.name}: while composing the entry reads "${composing}"`);
    await cdp.send('Input.insertText', {text: '勇者'});
    await expectEntry(page, '勇者');

    await page.keyboard.press('Backspace');
    await expectEntry(page, '勇');
    await page.keyboard.sendCharacter('者');
    await page.keyboard.type('A');
    await expectEntry(page, '勇者A');
    await shot('typed');
    if (drawing.software) {
      // The art kit is painted in the page as on the desktop: the decide button is blue
      // (sampled left of its caption, below its shine).
      const button = await page.evaluate(() => {
        const r = Module.ccall('pa_page_inspect', 'string', ['string'], ['centre Canvas/OkButton']);
        const [x, y, , h] = r.slice(3).split(' ').map(Number);
        return Array.from(Module.canvas.getContext('2d')
                              .getImageData(Math.round(x - 200), Math.round(h - y + 15), 1, 1).data);
      });
      if (!(button[2] > button[0] + 60))
        phone.fail(`${drawing.name}: the decide button is not blue: ${button}`);
    }
    await page.keyboard.press('Enter');
    await phone.expectScene(page, 'setting');
    const after = await page.evaluate(() => document.activeElement?.tagName);
    if (after === 'INPUT') phone.fail(`${drawing.name}: the input keeps the focus after the edit`);
  } catch (e) {
    console.error(log.slice(-30).join('\n'));
    throw e;
  } finally {
    await context.close();
  }
}

async function main() {
  const opt = phone.options(['page', 'modules', 'shots', 'chromium'],
                            'text_entry_test.js --page DIR --modules DIR --shots DIR --chromium PATH');
  require('fs').mkdirSync(opt.shots, {recursive: true});
  const run = await phone.start(opt);
  try {
    for (const drawing of [{name: 'webgl'},
                           {name: 'software', software: true, environment: {SDL_RENDER_DRIVER: 'software'}}]) {
      await typeAName(run.browser, run.url, drawing, opt.shots);
      console.log(`ok ${drawing.name}: the entry took 勇者A through the page's input`);
    }
  } finally {
    await run.close();
  }
}

const deadline = setTimeout(() => {
  console.error(`text entry test: not done within ${kWholeRunSeconds} s`);
  process.exit(1);
}, kWholeRunSeconds * 1000);
main().then(() => clearTimeout(deadline), (e) => {
  console.error('text entry test failed: ' + e.message);
  process.exit(1);
});
