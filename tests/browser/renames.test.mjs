// A run that renames a control its form's code names: the page says after the
// run how many places still use the old name and offers the list; with Rename
// in Code chosen in quilmark.ini, the places take the new name.
import { test, after } from 'node:test';
import { Session, closeBrowser } from './harness.mjs';

after(closeBrowser);

const BOX = 'Rename in Code';

async function answer(s, text, button) {
  const box = s.win(BOX);
  await box.waitFor();
  await box.locator('.child', { hasText: text }).first().waitFor();
  await s.button(BOX, button).click();
}

test('after a rename the page names the places in the code and lists them when asked', async () => {
  const s = await Session.open('renames-reported');
  try {
    // The sample project's Form1 has Sub Command2_Click.
    await s.typeScript('Form1!Command2.Name = "cmdClose"');
    await s.page.keyboard.press('F5');
    await s.win(BOX).waitFor();
    await s.shot('count');
    await answer(s, 'The code still names the renamed controls and forms in 1 place', 'Yes');
    await s.win(BOX).locator('.child', { hasText: 'event procedure Command2_Click still uses the old name' }).waitFor();
    await s.shot('list');
    await s.button(BOX, 'OK').click();
    await s.win(BOX).waitFor({ state: 'detached' });
  } finally {
    await s.close();
  }
});

test('with Rename in Code the places take the new name', async () => {
  const s = await Session.open('renames-rewritten', { files: { 'config/quilmark.ini': '[Quilmark]\r\nRenameCode=1\r\n' } });
  try {
    await s.typeScript('Form1!Command2.Name = "cmdClose"');
    await s.page.keyboard.press('F5');
    await answer(s, 'Of the 1 place in the code that name the renamed controls and forms, 1 now uses the new name.', 'Yes');
    await s.win(BOX).locator('.child', { hasText: 'now uses cmdClose' }).waitFor();
    await s.button(BOX, 'OK').click();
    await s.win(BOX).waitFor({ state: 'detached' });
  } finally {
    await s.close();
  }
});
