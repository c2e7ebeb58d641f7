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

// Whether the element drawn at the middle of `locator` belongs to it (nothing stands over it there).
async function inFront(s, locator) {
  const b = await locator.boundingBox();
  return locator.evaluate((e, p) => e.contains(document.elementFromPoint(p.x, p.y)), { x: b.x + b.width / 2, y: b.y + b.height / 2 });
}

test('the help window goes behind a box the host brings up and behind a window clicked; its caption moves it', async () => {
  const s = await Session.open('help-behind');
  try {
    await s.typeScript('MsgBox "Hello"');
    await s.page.keyboard.press('Home');
    await s.page.keyboard.press('F1');
    const help = s.page.locator('#help');
    await s.page.frameLocator('#help iframe').locator('.found').waitFor();
    assert.ok(await inFront(s, help), 'the help window opens in front');
    // Its caption drags it left by 300 pixels.
    const cap = await help.locator('> .cap').boundingBox();
    const was = await help.boundingBox();
    await s.page.mouse.move(cap.x + 100, cap.y + 8);
    await s.page.mouse.down();
    await s.page.mouse.move(cap.x - 50, cap.y + 8, { steps: 3 });
    await s.page.mouse.move(cap.x - 200, cap.y + 8, { steps: 3 });
    await s.page.mouse.up();
    assert.equal(Math.round((await help.boundingBox()).x), Math.round(was.x - 300));
    // F5 from the editor (the help window has not taken the keys): the box comes up over the help window.
    await s.page.keyboard.press('F5');
    const box = s.win('Quilmark');
    await box.locator('.child', { hasText: 'Hello' }).waitFor();
    assert.ok(await inFront(s, box), 'the box stands over the help window');
    assert.ok(!(await help.evaluate((e) => e.classList.contains('active'))), 'the help caption is no longer active');
    // It goes only as far back as the box: the form that was behind it stays behind it.
    const form = await s.win('Order Entry').boundingBox(), ed = await s.win(/^Quilmark - /).boundingBox();
    const at = { x: (ed.x + ed.width + form.x + form.width) / 2, y: form.y + 120 };
    assert.ok(await help.evaluate((e, p) => e.contains(document.elementFromPoint(p.x, p.y)), at), 'the help window over the form');
    await s.shot('box-over-help');
    await s.page.keyboard.press('Enter');
    await box.waitFor({ state: 'detached' });
    // A click on the help window brings it forward again; a click on the editor puts it behind.
    await help.locator('> .cap .title').click();
    assert.ok(await inFront(s, help));
    const editor = s.win(/^Quilmark - /);
    await editor.locator('canvas').first().click({ position: { x: 20, y: 20 } });
    assert.ok(await inFront(s, editor.locator('canvas').first()), 'the editor stands over the help window');
  } finally {
    await s.close();
  }
});
