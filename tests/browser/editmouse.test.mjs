// The script's edit control and a drag that began outside it: the button
// coming up over the text neither moves the caret nor scrolls to it.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { Session, closeBrowser } from './harness.mjs';

after(closeBrowser);

const EDITOR = /^Quilmark - /;

async function editState(s) {
  return s.state(() => {
    const f = (ws) => ws.flatMap((w) => [w, ...f(w.children)]);
    return f(window.qm.snapshot().windows).find((w) => w.class.toLowerCase() === 'edit' && (w.style & 4));
  });
}

test('a drag from the desktop that ends over the script leaves its caret and its view', async () => {
  const s = await Session.open('edit-foreign-drag');
  try {
    const text = Array.from({ length: 80 }, (_, i) => `' line ${i + 1}`).join('\n');
    await s.page.evaluate((t) => navigator.clipboard.writeText(t), text);
    await s.page.keyboard.press('Control+v');
    await s.page.waitForFunction(() => window.qm.editText().endsWith("' line 80"));
    const canvas = s.win(EDITOR).locator('canvas').first();
    const box = await canvas.boundingBox();
    // The wheel takes the view to the top; the caret stays at the end.
    await s.page.mouse.move(box.x + 60, box.y + 60);
    for (let i = 0; i < 30; i++) await s.page.mouse.wheel(0, -120);
    await s.until((snap) => {
      const f = (ws) => ws.flatMap((w) => [w, ...f(w.children)]);
      const e = f(snap.windows).find((w) => w.class.toLowerCase() === 'edit' && (w.style & 4));
      return e && e.firstVisibleLine === 0;
    });
    const before = await editState(s);
    assert.ok(before.caret > 0);
    // Pressed on the desktop, released over the text.
    await s.page.mouse.move(1000, 760);
    await s.page.mouse.down();
    await s.page.mouse.move(box.x + 60, box.y + 40, { steps: 5 });
    await s.page.mouse.up();
    // A key that changes nothing makes a later snapshot to compare with.
    await s.page.keyboard.press('Shift');
    await new Promise((r) => setTimeout(r, 300));
    const after = await editState(s);
    assert.equal(after.firstVisibleLine, 0, 'the view stays where the wheel left it');
    assert.equal(after.caret, before.caret, 'the caret stays');
    await s.shot('after-foreign-drag');
    assert.deepEqual(s.pageErrors, []);
  } finally {
    await s.close();
  }
});
