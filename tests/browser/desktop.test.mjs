// The desktop's colour: chosen from the designer's Window menu, kept in
// quilmark.ini for the next start, and the classic teal when what is kept
// there is no colour.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { Session, closeBrowser } from './harness.mjs';

after(closeBrowser);

const DESIGNER = /^Quilmark Designer/;

async function desktop(s) {
  return s.page.locator('#screen').evaluate((e) => getComputedStyle(e).backgroundColor);
}

async function untilDesktop(s, want) {
  await s.page.waitForFunction((w) => getComputedStyle(document.getElementById('screen')).backgroundColor === w, want);
}

test('the desktop takes the colour chosen for it, and keeps it for the next start', async () => {
  let s = await Session.open('desktop-colour');
  try {
    assert.equal(await desktop(s), 'rgb(0, 128, 128)', 'teal at first');
    await s.menu(DESIGNER, 'Window', 'Desktop...');
    await s.win('Desktop').waitFor();
    await s.shot('dialog');
    await s.button('Desktop', 'Gray').click();
    await s.win('Desktop').waitFor({ state: 'detached' });
    await untilDesktop(s, 'rgb(128, 128, 128)');
    await s.shot('gray');
    // A colour typed in (over the one shown, selected): one that is none is
    // refused with a word why, and the dialog stays.
    await s.menu(DESIGNER, 'Window', 'Desktop...');
    await s.win('Desktop').waitFor();
    await s.page.keyboard.type('bluish');
    await s.page.keyboard.press('Enter');
    const box = s.win('Quilmark Designer');
    await box.locator('.child', { hasText: 'six hexadecimal digits' }).waitFor();
    await s.page.keyboard.press('Enter');
    await s.win('Desktop').waitFor();
    await s.page.keyboard.type('402000');
    await s.page.keyboard.press('Enter');
    await s.win('Desktop').waitFor({ state: 'detached' });
    await untilDesktop(s, 'rgb(64, 32, 0)');
    assert.match(fs.readFileSync(path.join(s.dir, 'config', 'quilmark.ini'), 'latin1'), /Desktop=#402000/);
    await s.close();
    s = await Session.reopen(s);
    await untilDesktop(s, 'rgb(64, 32, 0)');
    await s.shot('kept');
    assert.deepEqual(s.pageErrors, []);
  } finally {
    await s.close();
  }
});

test('a kept desktop colour that is no colour gives the classic teal', async () => {
  const first = await Session.open('desktop-bad');
  const ini = path.join(first.dir, 'config', 'quilmark.ini');
  await first.close();
  fs.writeFileSync(ini, '[Quilmark]\r\nDesktop=#12zz45\r\n');
  const s = await Session.reopen(first);
  try {
    await s.page.waitForFunction(() => window.qm.snapshot().windows.some((w) => w.class === 'QuilmarkDesigner'));
    assert.equal(await desktop(s), 'rgb(0, 128, 128)');
    assert.deepEqual(s.pageErrors, []);
  } finally {
    await s.close();
  }
});
