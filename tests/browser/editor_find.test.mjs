// A script named on the command line opens in the editor, and Find and Replace
// work through the Edit menu as a person uses them.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { Session, closeBrowser } from './harness.mjs';

after(closeBrowser);

const SCRIPT = 'Dim total As Variant\r\ntotal = Form1!Command1.Left\r\nMsgBox "left is " & total\r\n';

test('a script named among the forms opens in the editor with its name in the caption', async () => {
  const s = await Session.open('script-argument', { files: { 'tidy.qmk': SCRIPT }, forms: ['tidy.qmk'] });
  try {
    await s.win('Quilmark - tidy.qmk').waitFor();
    assert.equal(await s.editorText(), SCRIPT);
    await s.shot('opened');
  } finally {
    await s.close();
  }
});

test('a script file dropped on the page opens in the editor, byte for byte', async () => {
  const s = await Session.open('script-drop');
  try {
    const bytes = 'Rem caf\u00e9\r\nMsgBox 1\r\n';
    await s.page.evaluate((text) => {
      const dt = new DataTransfer();
      // Windows-1252 bytes as they are in a file: é is one byte, 0xE9.
      const raw = Uint8Array.from(text, (ch) => ch.charCodeAt(0));
      dt.items.add(new File([raw], 'dropped.qmk'));
      document.getElementById('screen').dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
    }, bytes);
    await s.win('Quilmark - dropped.qmk').waitFor();
    assert.equal(await s.editorText(), bytes);
    await s.shot('dropped');
  } finally {
    await s.close();
  }
});

test('Find selects the text looked for and Replace All changes every match', async () => {
  const s = await Session.open('find-replace', { files: { 'tidy.qmk': SCRIPT }, forms: ['tidy.qmk'] });
  try {
    await s.win('Quilmark - tidy.qmk').waitFor();
    await s.menu(/^Quilmark - /, 'Edit', 'Find...');
    await s.win('Find').waitFor();
    await s.page.keyboard.type('LEFT');
    await s.shot('find-dialog');
    await s.page.keyboard.press('Enter');  // Find Next: the first "Left", either case
    await s.page.keyboard.press('Escape');
    await s.win('Find').waitFor({ state: 'detached' });
    // What is typed replaces the selection, so the match was selected.
    await s.page.keyboard.type('Top');
    await s.page.waitForFunction(() => window.qm.editText().includes('Command1.Top'));

    await s.menu(/^Quilmark - /, 'Edit', 'Replace...');
    await s.win('Replace').waitFor();
    await s.page.keyboard.type('total');
    await s.page.keyboard.press('Tab');
    await s.page.keyboard.type('sum');
    await s.button('Replace', 'Replace All').click();
    await s.page.waitForFunction(() => window.qm.editText().startsWith('Dim sum As Variant'));
    await s.shot('replaced-all');
    await s.button('Replace', 'Cancel').click();
    await s.win('Replace').waitFor({ state: 'detached' });
    assert.equal(await s.editorText(), 'Dim sum As Variant\r\nsum = Form1!Command1.Top\r\nMsgBox "left is " & sum\r\n');
  } finally {
    await s.close();
  }
});
