// The look of the designer's forms as a person who used the 1990s designer
// expects it: what each control shows of its properties.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { Session, closeBrowser } from './harness.mjs';

after(closeBrowser);

const DESIGNER = /^Quilmark Designer \[/;

// Brings a form forward through the designer's Window menu, as a person would.
async function showForm(s, caption) {
  await s.menu(DESIGNER, 'Window', new RegExp(`\\d ${caption}$`));
  await s.page.waitForFunction((c) => window.qm.snapshot().windows[0].text === c, caption);
}

test("a form's check boxes and option buttons show their Value, and a script's change shows", async () => {
  const s = await Session.open('look-checks');
  try {
    await showForm(s, 'Order Entry');
    const state = (name) =>
      s.page.locator(`.ctl[data-name="${name}"]`).evaluate((e) => [e.dataset.checked, e.querySelector('.mark').className]);
    // The sample's first option button is the chosen one (Value True); the check box is clear.
    assert.deepEqual(await state('Option1(0)'), ['1', 'mark radio on']);
    assert.deepEqual(await state('Option1(1)'), ['0', 'mark radio']);
    assert.deepEqual(await state('Check1'), ['0', 'mark box']);
    await s.shot('values');
    // Back to the editor (the form has the keys while it is active), and the script changes it.
    const edit = s.win(/^Quilmark - /).locator('canvas').first();
    const eb = await edit.boundingBox();
    await edit.click({ position: { x: 40, y: eb.height - 20 } });  // below the form that stands over it
    await s.page.waitForFunction(() => /^Quilmark - /.test(window.qm.snapshot().windows[0].text));
    await s.typeScript('Form1!Check1.Value = 1');
    await s.page.keyboard.press('F5');
    await s.page.locator('.ctl[data-name="Check1"][data-checked="1"] .mark.box.on').waitFor();
    await s.shot('checked-by-script');
  } finally {
    await s.close();
  }
});
