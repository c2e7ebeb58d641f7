// The designer's Environment Options: a dialog of check boxes and option
// buttons drawn with their states (an X, a black dot), changed by a click, by
// Space and by the arrows, and kept in quilmark.ini; the grid they choose is
// the one the designer's moves land on, and Rename in Code is what the
// designer's runs read for carrying renames into the code.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Session, closeBrowser, workFolder } from './harness.mjs';

after(closeBrowser);

const DESIGNER = /^Quilmark Designer \[/;
const OPTIONS = 'Environment Options';
const here = path.dirname(fileURLToPath(import.meta.url));
const layout = fs.readFileSync(path.join(here, '..', 'data', 'app', 'Layout.frm'));

const props = (s) => s.win('Properties');
const value = (s, prop, text) =>
  props(s).locator(`.prow[data-prop="${prop}"] .pval`, { hasText: new RegExp(`^${text}$`) }).waitFor();
const box = (s, text) => s.win(OPTIONS).locator('.child.check', { hasText: text });

// The states of the dialog's boxes as the page draws them: what data-checked
// says, and whether the mark is drawn (an X or a dot has a pseudo-element).
async function drawn(s) {
  return s.win(OPTIONS).locator('.child.check').evaluateAll((all) =>
    all.map((e) => {
      const mark = e.querySelector('.mark');
      const content = getComputedStyle(mark, '::after').content;
      return [e.textContent.trim(), e.dataset.checked, content !== 'none' && content !== ''];
    }),
  );
}

async function openOptions(s) {
  await s.menu(DESIGNER, 'Options', 'Environment...');
  await s.win(OPTIONS).waitFor();
}

test('the check box and option buttons show their state and change by click, Space and arrows; OK keeps them', async () => {
  const s = await Session.open('environment', { files: { 'Layout.frm': layout }, forms: ['Layout.frm'] });
  try {
    await s.win(DESIGNER).waitFor();
    await openOptions(s);
    await s.shot('first');
    assert.deepEqual(await drawn(s), [
      ['Align to Grid', '1', true],
      ['Fine (60 twips)', '0', false],
      ['Normal (120 twips)', '1', true],
      ['Coarse (240 twips)', '0', false],
      ['Rename in Code', '0', false],
    ]);
    // A click clears the box (the focus goes with it), Space checks it again, a click clears it.
    await box(s, 'Align to Grid').click();
    await s.page.waitForFunction(() => document.querySelector('.child.check').dataset.checked === '0');
    await s.page.keyboard.press('Space');
    await s.page.waitForFunction(() => document.querySelector('.child.check').dataset.checked === '1');
    await box(s, 'Align to Grid').click();
    await s.page.waitForFunction(() => document.querySelector('.child.check').dataset.checked === '0');
    // A click on Coarse moves the dot there; the up arrow moves it back to Normal, then to Fine.
    await box(s, 'Coarse').click();
    await s.page.waitForFunction(() => [...document.querySelectorAll('.child.check')].map((e) => e.dataset.checked).join('') === '00010');
    await s.page.keyboard.press('ArrowUp');
    await s.page.keyboard.press('ArrowUp');
    await s.page.waitForFunction(() => [...document.querySelectorAll('.child.check')].map((e) => e.dataset.checked).join('') === '01000');
    // Rename in Code: a click checks it.
    await box(s, 'Rename in Code').click();
    await s.page.waitForFunction(() => [...document.querySelectorAll('.child.check')].map((e) => e.dataset.checked).join('') === '01001');
    await s.shot('changed');
    assert.deepEqual((await drawn(s)).map((d) => d[2]), [false, true, false, false, true]);
    await s.button(OPTIONS, 'OK').click();
    await s.win(OPTIONS).waitFor({ state: 'detached' });
    const ini = fs.readFileSync(path.join(s.dir, 'config', 'quilmark.ini'), 'latin1');
    assert.match(ini, /AlignToGrid=0/);
    assert.match(ini, /GridWidth=60/);
    assert.match(ini, /RenameCode=1/);
    // Opened again, the dialog shows what was chosen.
    await openOptions(s);
    assert.deepEqual((await drawn(s)).map((d) => d[1]), ['0', '1', '0', '0', '1']);
    await s.button(OPTIONS, 'Cancel').click();
    await s.win(OPTIONS).waitFor({ state: 'detached' });
  } finally {
    await s.close();
  }
});

test('with Align to Grid off a dragged control lands where it is dropped; a fine grid makes the arrows step 60 twips', async () => {
  const dir = workFolder('environment-drag', { 'Layout.frm': layout });
  fs.writeFileSync(path.join(dir, 'config', 'quilmark.ini'), '[Quilmark]\r\nAlignToGrid=0\r\nGridWidth=60\r\n');
  const s = await Session.open('environment-drag', { dir, forms: ['Layout.frm'] });
  try {
    await s.win('Layout').locator('> .cap').click();
    await s.page.waitForFunction(() => window.qm.snapshot().windows[0].text === 'Layout');
    const ctl = s.page.locator('.ctl[data-name="Command1"]');
    const b = await ctl.boundingBox();
    await s.page.mouse.move(b.x + 10, b.y + 10);
    await s.page.mouse.down();
    // 43 and 17 pixels: 645 and 255 twips from (360, 2400), off any grid.
    await s.page.mouse.move(b.x + 30, b.y + 18, { steps: 3 });
    await s.page.mouse.move(b.x + 53, b.y + 27, { steps: 3 });
    await s.page.mouse.up();
    await value(s, 'Left', '1005');
    await value(s, 'Top', '2655');
    // The arrows still step the grid's width, and land on it: 1005 + 60 on a 60-twip grid.
    await s.page.keyboard.press('ArrowRight');
    await value(s, 'Left', '1080');
  } finally {
    await s.close();
  }
});
