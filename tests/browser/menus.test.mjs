// The menus: drawn with the states their owner sets as they open, worked from
// the keyboard as on the desktop, and closed to windows a box holds.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { Session, closeBrowser } from './harness.mjs';

after(closeBrowser);

const EDITOR = /^Quilmark - /;

function popupItem(s, text) {
  return s.page.locator('.popup .item', { hasText: text }).first();
}

test('after Select All the Edit popup offers Cut, Copy and Delete, and Cut takes the text', async () => {
  const s = await Session.open('menu-states');
  try {
    await s.typeScript('x = 1');
    await s.win(EDITOR).locator('.menubar > span', { hasText: 'Edit' }).click();
    // Nothing is selected yet: Cut is gray.
    await s.page.locator('.popup .item.gray', { hasText: 'Cut' }).waitFor();
    await popupItem(s, 'Select All').click();
    await s.win(EDITOR).locator('.menubar > span', { hasText: 'Edit' }).click();
    for (const item of ['Cut', 'Copy', 'Delete']) {
      await s.page.locator('.popup .item:not(.gray)', { hasText: item }).waitFor();
    }
    await s.shot('edit-popup-after-select-all');
    await popupItem(s, 'Cut').click();
    await s.page.waitForFunction(() => window.qm.editText() === '');
  } finally {
    await s.close();
  }
});

test('shortcut texts are right-aligned in a column of their own', async () => {
  const s = await Session.open('menu-shortcuts');
  try {
    await s.win(EDITOR).locator('.menubar > span', { hasText: 'File' }).click();
    const keys = s.page.locator('.popup .item .key');
    await keys.first().waitFor();
    const boxes = await keys.evaluateAll((els) => els.map((e) => {
      const r = e.getBoundingClientRect();
      const t = e.parentElement.querySelector('.text').getBoundingClientRect();
      return { right: Math.round(r.right), gap: r.left + parseFloat(getComputedStyle(e).paddingLeft) - t.right };
    }));
    assert.ok(boxes.length >= 5);
    assert.equal(new Set(boxes.map((b) => b.right)).size, 1, 'every shortcut ends at the same edge');
    assert.ok(boxes.every((b) => b.gap > 0), 'no shortcut runs into its text');
    await s.shot('file-popup');
  } finally {
    await s.close();
  }
});

test('Alt+letter opens a popup, its underlined letter chooses, Esc steps out; F10 and arrows walk the bar', async () => {
  const s = await Session.open('menu-keys');
  try {
    await s.typeScript("' one\n' two");
    await s.page.keyboard.press('Alt+e');
    await popupItem(s, 'Select All').waitFor();
    await s.shot('alt-e');
    await s.page.keyboard.press('s');  // &Select All
    await s.page.locator('.popup').waitFor({ state: 'detached' });
    await s.until((snap) => {
      const f = (ws) => ws.flatMap((w) => [w, ...f(w.children)]);
      const e = f(snap.windows).find((w) => w.class.toLowerCase() === 'edit' && (w.style & 4));
      return e && Math.min(e.selStart, e.selEnd) === 0 && Math.max(e.selStart, e.selEnd) === e.text.length;
    });

    await s.page.keyboard.press('Alt+f');
    await popupItem(s, 'Execute Script').waitFor();
    await s.page.keyboard.press('Escape');
    await s.page.locator('.popup').waitFor({ state: 'detached' });
    await s.page.locator('.menubar > span.open', { hasText: 'File' }).waitFor();
    await s.page.keyboard.press('Escape');
    await s.page.locator('.menubar > span.open').waitFor({ state: 'detached' });

    // F10 does nothing in the editor: the next key is typed into the script.
    await s.page.keyboard.press('Control+End');
    await s.page.keyboard.press('F10');
    await s.page.keyboard.type('?');
    await s.page.waitForFunction(() => window.qm.editText().endsWith('two?'));
    assert.equal(await s.page.locator('.menubar > span.open').count(), 0);
    await s.page.keyboard.press('Backspace');
    await s.page.waitForFunction(() => window.qm.editText().endsWith('two'));

    // Alt alone, Right to Edit, Down opens it, Up from the top wraps to Replace, then Go To Line; Enter chooses.
    await s.page.keyboard.press('Alt');
    await s.page.keyboard.press('ArrowRight');
    await s.page.keyboard.press('ArrowDown');
    await popupItem(s, 'Select All').waitFor();
    await s.page.keyboard.press('ArrowUp');
    await s.page.locator('.popup .item.hot', { hasText: 'Replace' }).waitFor();
    for (let i = 0; i < 3; i++) await s.page.keyboard.press('ArrowUp');  // Find Next, Find, past the separator
    await s.page.locator('.popup .item.hot', { hasText: 'Go To Line' }).waitFor();
    await s.page.keyboard.press('Enter');
    await s.win('Go To Line').waitFor();
    await s.shot('go-to-line-from-keys');
    await s.page.keyboard.press('Escape');
    await s.win('Go To Line').waitFor({ state: 'detached' });
    // Typing goes to the editor again, not to the menus.
    await s.page.keyboard.press('Control+End');
    await s.page.keyboard.type('!');
    await s.page.waitForFunction(() => window.qm.editText().endsWith("two!"));
  } finally {
    await s.close();
  }
});

test("a window's menu does not open while a message box holds it", async () => {
  const s = await Session.open('menu-disabled');
  try {
    await s.typeScript('MsgBox "Wait"');
    await s.page.keyboard.press('F5');
    await s.win('Quilmark').locator('.child', { hasText: 'Wait' }).waitFor();
    await s.win(EDITOR).locator('.menubar > span', { hasText: 'File' }).click({ force: true });
    await s.page.keyboard.press('Alt+f');
    await new Promise((r) => setTimeout(r, 200));
    assert.equal(await s.page.locator('.popup').count(), 0);
    await s.shot('no-menu-under-a-box');
    await s.page.keyboard.press('Enter');
    await s.win('Quilmark').waitFor({ state: 'detached' });
    await s.win(EDITOR).locator('.menubar > span', { hasText: 'File' }).click();
    await popupItem(s, 'Execute Script').waitFor();
  } finally {
    await s.close();
  }
});

test('a popup opened by the mouse is worked by the keyboard too: arrows, Esc steps out; Alt again leaves the bar', async () => {
  const s = await Session.open('menu-mouse-keys');
  try {
    await s.typeScript('x = 1');
    const bar = s.win(EDITOR).locator('.menubar');
    const openOnBar = () => bar.locator('> span.open').count();
    const popups = () => s.page.locator('.popup').count();
    await bar.locator('> span', { hasText: 'Edit' }).click();
    await popupItem(s, 'Select All').waitFor();
    await s.page.keyboard.press('ArrowDown');
    await s.page.locator('.popup .item.hot', { hasText: 'Undo' }).waitFor();
    // Esc closes the popup and leaves its caption lit; a second Esc leaves the bar.
    await s.page.keyboard.press('Escape');
    await s.page.locator('.popup').waitFor({ state: 'detached' });
    assert.equal(await openOnBar(), 1, 'the bar is still in the menus');
    await s.page.keyboard.press('Escape');
    await s.page.waitForFunction(() => document.querySelectorAll('.menubar span.open').length === 0);
    // Alt enters the bar, Alt again leaves it (its release does not enter again).
    await s.page.keyboard.press('Alt');
    await bar.locator('> span.open').waitFor();
    await s.page.keyboard.press('Alt');
    await s.page.waitForFunction(() => document.querySelectorAll('.menubar span.open').length === 0);
    await new Promise((r) => setTimeout(r, 200));
    assert.equal(await openOnBar(), 0);
    // Alt closes a popup the mouse opened, and the keys go to the text again.
    await bar.locator('> span', { hasText: 'File' }).click();
    await popupItem(s, 'Exit').waitFor();
    await s.page.keyboard.press('Alt');
    await s.page.locator('.popup').waitFor({ state: 'detached' });
    assert.equal(await popups(), 0);
    await s.page.keyboard.press('End');
    await s.page.keyboard.type('2');
    await s.page.waitForFunction(() => window.qm.editText() === 'x = 12');
  } finally {
    await s.close();
  }
});
