// Characters made by an input method reach the editor as characters: text
// inserted whole, an accent made with a dead key, and a composition that is
// shown while it is made and committed at the end, in the editor's code page.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { Session, closeBrowser } from './harness.mjs';

after(closeBrowser);

// The browser's own input-method events, as a keyboard with an input method makes them.
async function compose(cdp, steps, commit) {
  for (const text of steps) await cdp.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
  await cdp.send('Input.insertText', { text: commit });
}

// Where an element is drawn, once it is (a newer snapshot may be drawing it again).
async function boxOf(locator) {
  const deadline = Date.now() + 10000;
  for (;;) {
    const b = await locator.boundingBox();
    if (b || Date.now() > deadline) return b;
    await new Promise((r) => setTimeout(r, 20));
  }
}

async function deadKey(cdp, accent, code, vk) {
  await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Dead', code, windowsVirtualKeyCode: vk });
  await cdp.send('Input.imeSetComposition', { text: accent, selectionStart: 1, selectionEnd: 1 });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Dead', code, windowsVirtualKeyCode: vk });
}

test('inserted text, dead keys and compositions type their characters into the editor', async () => {
  const s = await Session.open('ime');
  try {
    const cdp = await s.context.newCDPSession(s.page);
    const cases = [
      { what: 'inserted text', run: () => s.page.keyboard.insertText('café'), want: 'café' },
      { what: 'a dead key then a letter', want: 'ñ',
        run: async () => { await deadKey(cdp, '~', 'Backquote', 192); await compose(cdp, [], 'ñ'); } },
      { what: 'a dead key then a capital', want: 'Ü',
        run: async () => { await deadKey(cdp, '¨', 'Quote', 222); await compose(cdp, [], 'Ü'); } },
      { what: 'a composition in steps', run: () => compose(cdp, ['e', 'é'], 'é'), want: 'é' },
      // A key of its own for the character (a French keyboard's é): typed once, not again by the field.
      { what: 'a key that makes a character beyond ASCII', want: 'è',
        run: async () => {
          await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: 'è', code: 'Digit7', text: 'è', windowsVirtualKeyCode: 55 });
          await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'è', code: 'Digit7', windowsVirtualKeyCode: 55 });
        } },
    ];
    let typed = '';
    for (const c of cases) {
      await c.run();
      typed += c.want;
      await s.page.waitForFunction((w) => window.qm.editText() === w, typed, { timeout: 5000 })
        .catch(async () => assert.fail(`${c.what}: the editor holds ${JSON.stringify(await s.editorText())}, not ${JSON.stringify(typed)}`));
    }
    // Plain keys still type as before, after the compositions.
    await s.page.keyboard.type(' ok');
    await s.page.waitForFunction((w) => window.qm.editText() === w, typed + ' ok');
    // The typing field stands at the caret, where the input method opens its window.
    const canvas = await boxOf(s.page.locator('.win canvas.child').first());
    const field = await boxOf(s.page.locator('#ime'));
    assert.ok(field.x >= canvas.x + 8 * (typed.length + 3) - 2 && field.x <= canvas.x + 8 * (typed.length + 3) + 4,
      `the field (${field.x}) after the typed text (${canvas.x})`);
    assert.ok(field.y >= canvas.y && field.y < canvas.y + 20, `the field (${field.y}) on the first line (${canvas.y})`);
    await s.shot('composed');
    assert.deepEqual(s.pageErrors, []);
  } finally {
    await s.close();
  }
});

test('a composition in a double-byte code page arrives whole', async () => {
  const s = await Session.open('ime-932', { forms: ['--codepage', '932'] });
  try {
    const cdp = await s.context.newCDPSession(s.page);
    await compose(cdp, ['n', 'に', 'にほ', 'にほん'], '日本');
    await s.page.keyboard.type('!');
    await s.page.waitForFunction(() => window.qm.editText() === '日本!');
    await s.shot('composed-932');
    assert.deepEqual(s.pageErrors, []);
  } finally {
    await s.close();
  }
});

test('between compositions the typing field holds a selection, so that it has no caret to blink', async () => {
  const s = await Session.open('ime-hold');
  try {
    const cdp = await s.context.newCDPSession(s.page);
    const held = () => s.page.evaluate(() => {
      const f = document.getElementById('ime');
      return document.activeElement === f && f.selectionStart === 0 && f.selectionEnd === 1 && f.value.length === 1;
    });
    const steps = [
      // what is done, and what the editor then holds
      { what: 'the page opened', run: async () => {}, want: '' },
      { what: 'keys typed', run: () => s.page.keyboard.type('ab'), want: 'ab' },
      { what: 'a click in the editor', run: () => s.page.locator('canvas.edit').click({ position: { x: 40, y: 40 } }), want: 'ab' },
      { what: 'a composition', run: () => compose(cdp, ['e', 'é'], 'é'), want: 'abé' },
      { what: 'text inserted whole', run: () => s.page.keyboard.insertText('çà'), want: 'abéçà' },
      { what: 'the page left and come back to', run: async () => {
        await s.page.evaluate(() => document.getElementById('ime').blur());
        await s.page.locator('#screen').focus();
      }, want: 'abéçà' },
    ];
    for (const step of steps) {
      await step.run();
      await s.page.waitForFunction((w) => window.qm.editText() === w, step.want, { timeout: 5000 })
        .catch(async () => assert.fail(`${step.what}: the editor holds ${JSON.stringify(await s.editorText())}`));
      assert.ok(await held(), `${step.what}: the field holds its one character, selected`);
    }
    assert.deepEqual(s.pageErrors, []);
  } finally {
    await s.close();
  }
});
