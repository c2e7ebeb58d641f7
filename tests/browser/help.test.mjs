// Help: F1 and Help > Help show the language reference in a window of the
// desktop, F1 at the word under the caret.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { Session, closeBrowser } from './harness.mjs';

after(closeBrowser);

test('F1 on a word opens the reference at that keyword', async () => {
  const s = await Session.open('help-f1');
  try {
    await s.typeScript('InputBox "Name?"');
    await s.page.keyboard.press('Home');
    await s.page.keyboard.press('ArrowRight');
    await s.page.keyboard.press('F1');
    const frame = s.page.frameLocator('#help iframe');
    await frame.locator('h1', { hasText: 'Quilmark script language' }).waitFor();
    const found = frame.locator('.found');
    await found.waitFor();
    assert.match(await found.textContent(), /^InputBox/);
    await s.shot('help-at-inputbox');
    // Closing the help window gives the keys back to the editor.
    await s.page.locator('#help .sysbox').click();
    await s.page.locator('#help').waitFor({ state: 'detached' });
    await s.page.keyboard.press('End');
    await s.page.keyboard.type(', "Ask"');
    await s.page.waitForFunction(() => window.qm.editText() === 'InputBox "Name?", "Ask"');
  } finally {
    await s.close();
  }
});

test('Help > Help shows the reference from its start', async () => {
  const s = await Session.open('help-menu');
  try {
    await s.menu(/^Quilmark - /, 'Help', /^Help/);
    const frame = s.page.frameLocator('#help iframe');
    await frame.locator('h2', { hasText: 'Contents' }).waitFor();
    assert.equal(await frame.locator('.found').count(), 0);
    await s.shot('help-from-menu');
  } finally {
    await s.close();
  }
});
