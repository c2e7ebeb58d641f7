// Closing the page's tab with work not saved asks first (the browser's own
// question, as browsers allow a page); with nothing to lose it closes at once.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { Session, closeBrowser } from './harness.mjs';

after(closeBrowser);

// Closes the page as a tab is closed; resolves to the kinds of dialogs it raised.
async function closeTab(s) {
  const asked = [];
  // The close ends one of two ways: the page asks (and the dismissed question
  // keeps it open), or it closes.
  const settled = new Promise((resolve) => {
    s.page.on('dialog', async (d) => { asked.push(d.type()); await d.dismiss(); resolve(); });
    s.page.on('close', () => resolve());
  });
  await s.page.close({ runBeforeUnload: true });
  await settled;
  if (!s.page.isClosed()) await s.page.close();
  return asked;
}

const unsaved = (snap) => snap.windows.find((w) => w.class === 'QuilmarkDesigner').decorations.some((d) => d.kind === 'unsaved' && d.visible);

test('closing the tab with the script changed asks first; with nothing changed it does not', async () => {
  const fresh = await Session.open('unload-clean');
  try {
    // A click gives the page the user's gesture a browser wants before it asks.
    await fresh.page.locator('#screen').click({ position: { x: 500, y: 700 } });
    assert.equal(unsaved(await fresh.until(() => true)), false);
    await fresh.shot('nothing-to-lose');
    assert.deepEqual(await closeTab(fresh), []);
  } finally {
    await fresh.close();
  }
  const s = await Session.open('unload-changed');
  try {
    await s.typeScript('x = 1');
    await s.until(unsaved);
    await s.shot('script-changed');
    assert.deepEqual(await closeTab(s), ['beforeunload']);
  } finally {
    await s.close();
  }
});

test('a form moved and not saved asks too', async () => {
  const s = await Session.open('unload-form');
  try {
    await s.menu(/^Quilmark Designer \[/, 'Window', /\d Order Entry$/);
    await s.page.waitForFunction(() => window.qm.snapshot().windows[0].text === 'Order Entry');
    await s.page.locator('.ctl[data-name="Check1"]').click();
    await s.page.keyboard.press('ArrowRight');
    await s.until(unsaved);
    await s.shot('form-changed');
    assert.deepEqual(await closeTab(s), ['beforeunload']);
  } finally {
    await s.close();
  }
});
