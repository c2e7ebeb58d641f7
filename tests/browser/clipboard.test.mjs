// The browser's clipboard is the editor's: Ctrl+C and Ctrl+X put the script's
// text on it, Ctrl+V pastes what it holds, and the host's own clipboard keeps
// in step both ways.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { Session, closeBrowser } from './harness.mjs';

after(closeBrowser);

const EDITOR = /^Quilmark - /;

async function browserClipboard(s) {
  return s.page.evaluate(() => navigator.clipboard.readText());
}

async function selectAll(s) {
  await s.win(EDITOR).locator('.menubar > span', { hasText: 'Edit' }).click();
  await s.page.locator('.popup .item', { hasText: 'Select All' }).click();
  await s.until((snap) => {
    const f = (ws) => ws.flatMap((w) => [w, ...f(w.children)]);
    const e = f(snap.windows).find((w) => w.class.toLowerCase() === 'edit' && (w.style & 4));
    return e && e.text.length > 0 && Math.max(e.selStart, e.selEnd) === e.text.length && Math.min(e.selStart, e.selEnd) === 0;
  });
}

test('Ctrl+V pastes a script copied in the browser, its lines ended as the editor ends them', async () => {
  const s = await Session.open('paste');
  try {
    await s.page.evaluate(() => navigator.clipboard.writeText('Form1!Command1.Caption = "Pasted"\nBeep\n'));
    await s.page.locator('#screen').focus();
    await s.page.keyboard.press('Control+v');
    await s.page.waitForFunction(() => window.qm.editText() === 'Form1!Command1.Caption = "Pasted"\r\nBeep\r\n');
    await s.shot('pasted');
    await s.page.keyboard.press('F5');
    await s.page.locator('.ctl[data-name="Command1"]', { hasText: 'Pasted' }).waitFor();
  } finally {
    await s.close();
  }
});

test('Ctrl+C and Ctrl+X put the selection on the browser clipboard; the host pastes the same text back', async () => {
  const s = await Session.open('copy-cut');
  try {
    // A character beyond ASCII comes in by a paste and goes out by a copy unchanged.
    await s.page.evaluate(() => navigator.clipboard.writeText("' caf\u00e9\n' two"));
    await s.page.keyboard.press('Control+v');
    await s.page.waitForFunction(() => window.qm.editText() === "' caf\u00e9\r\n' two");
    await s.page.evaluate(() => navigator.clipboard.writeText('something else'));
    await selectAll(s);
    await s.page.keyboard.press('Control+c');
    await s.page.waitForFunction(async () => (await navigator.clipboard.readText()) === "' caf\u00e9\n' two");
    await s.page.keyboard.press('Control+x');
    await s.page.waitForFunction(() => window.qm.editText() === '');
    assert.equal(await browserClipboard(s), "' caf\u00e9\n' two");
    // The host's Edit > Paste uses its own clipboard, which the cut filled.
    await s.win(EDITOR).locator('.menubar > span', { hasText: 'Edit' }).click();
    await s.page.locator('.popup .item', { hasText: 'Paste' }).click();
    await s.page.waitForFunction(() => window.qm.editText() === "' caf\u00e9\r\n' two");
  } finally {
    await s.close();
  }
});

test("the host's own copies (Edit > Copy, Ctrl+Y) reach the browser clipboard", async () => {
  const s = await Session.open('host-copy');
  try {
    await s.typeScript("x = 1\ny = 2");
    await selectAll(s);
    await s.win(EDITOR).locator('.menubar > span', { hasText: 'Edit' }).click();
    await s.page.locator('.popup .item', { hasText: 'Copy' }).click();
    await s.page.waitForFunction(async () => (await navigator.clipboard.readText()) === 'x = 1\ny = 2');
    await s.page.keyboard.press('Control+Home');
    await s.page.keyboard.press('Control+y');
    await s.page.waitForFunction(async () => (await navigator.clipboard.readText()) === 'x = 1\n');
    await s.page.waitForFunction(() => window.qm.editText() === 'y = 2');
  } finally {
    await s.close();
  }
});

test('Edit > Paste is enabled for text copied outside the page, and pastes it', async () => {
  const s = await Session.open('paste-menu');
  try {
    await s.page.evaluate(() => navigator.clipboard.writeText(''));
    const paste = () => s.page.locator('.popup .item', { hasText: /^Paste/ }).first();
    const openEdit = async () => {
      await s.win(EDITOR).locator('.menubar > span', { hasText: 'Edit' }).click();
      await paste().waitFor();
      // The popup shows once the host has set its items' states for this opening.
      await s.page.waitForFunction(() => document.querySelector('.popup').style.visibility !== 'hidden');
    };
    await openEdit();
    assert.equal(await paste().evaluate((e) => e.classList.contains('gray')), true, 'nothing to paste yet');
    await s.page.keyboard.press('Escape');
    await s.page.keyboard.press('Escape');
    await s.page.locator('.popup').waitFor({ state: 'detached' });
    // Copied in another program: the browser's clipboard holds it, the page never saw a copy.
    await s.page.evaluate(() => navigator.clipboard.writeText('Beep\n'));
    await openEdit();
    assert.equal(await paste().evaluate((e) => e.classList.contains('gray')), false, 'Paste enabled');
    await s.shot('paste-enabled');
    await paste().click();
    await s.page.waitForFunction(() => window.qm.editText() === 'Beep\r\n');
  } finally {
    await s.close();
  }
});
