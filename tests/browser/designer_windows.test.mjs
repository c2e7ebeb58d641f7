// The designer's windows within reach: the Window menu lists the script
// editor, the tool windows float above the forms, and a double-click in the
// Project list opens a form.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { Session, closeBrowser } from './harness.mjs';

after(closeBrowser);

const DESIGNER = /^Quilmark Designer \[/;
const EDITOR = 'Quilmark - (Untitled)';

// A form standing over the Properties window's place (x 764 to 1020 on the desktop).
const wide = [
  'VERSION 5.00',
  'Begin VB.Form Wide ',
  '   Caption         =   "Wide"',
  '   ClientHeight    =   6000',
  '   ClientLeft      =   60',
  '   ClientTop       =   345',
  '   ClientWidth     =   14000',
  '   Left            =   600',
  '   Top             =   1200',
  'End',
  '',
].join('\r\n');

// The window drawn at a point of the page.
function windowAt(s, x, y) {
  return s.page.evaluate((p) => {
    const e = document.elementFromPoint(p.x, p.y);
    const w = e && e.closest('.win');
    return w ? w.querySelector('.cap .title').textContent : null;
  }, { x, y });
}

test('the Window menu brings the script editor forward from under a form', async () => {
  const s = await Session.open('window-editor', { files: { 'Wide.frm': wide }, forms: ['Wide.frm'] });
  try {
    await s.menu(DESIGNER, 'Window', /\d Wide$/);
    await s.page.waitForFunction(() => window.qm.snapshot().windows[0].text === 'Wide');
    const editor = await s.win(EDITOR).boundingBox();
    await s.shot('form-over-editor');
    assert.equal(await windowAt(s, editor.x + editor.width / 2, editor.y + editor.height / 2), 'Wide', 'the form covers the editor');
    await s.menu(DESIGNER, 'Window', /^Editor$/);
    await s.page.waitForFunction((t) => window.qm.snapshot().windows[0].text === t, EDITOR);
    assert.equal(await windowAt(s, editor.x + editor.width / 2, editor.y + editor.height / 2), EDITOR);
    await s.shot('editor-forward');
    // It has the keys again.
    await s.page.keyboard.type('x = 1');
    await s.page.waitForFunction(() => window.qm.editText() === 'x = 1');
  } finally {
    await s.close();
  }
});

test('the tool windows stay above a form that is brought forward over them', async () => {
  const s = await Session.open('window-tools-above', { files: { 'Wide.frm': wide }, forms: ['Wide.frm'] });
  try {
    await s.menu(DESIGNER, 'Window', /\d Wide$/);
    await s.page.waitForFunction(() => window.qm.snapshot().windows[0].text === 'Wide');
    const props = await s.win('Properties').boundingBox();
    const form = await s.win('Wide').boundingBox();
    const x = props.x + 40, y = props.y + 60;
    assert.ok(x > form.x && x < form.x + form.width && y > form.y && y < form.y + form.height, 'the form spans the point');
    // The form is the active window (its caption lit), and still the Properties window is drawn over it.
    assert.equal(await windowAt(s, x, y), 'Properties');
    assert.equal(await s.win('Wide').evaluate((e) => e.classList.contains('active')), true);
    await s.shot('tools-above');
    // The keys go to the form: the designer's Del is asked of it, not of the Properties window.
    assert.equal(await s.state(() => window.qm.snapshot().windows[0].text), 'Wide');
  } finally {
    await s.close();
  }
});

test('a double-click on a form in the Project list opens it', async () => {
  const s = await Session.open('project-dblclick');
  try {
    const project = s.win('Project');
    const row = project.locator('.pform[data-form="frmAbout"]');
    await row.waitFor();
    // frmAbout is shown under the others; a double-click brings it to the front.
    await s.page.waitForFunction(() => window.qm.snapshot().windows[0].text !== 'About Order Entry');
    await row.dblclick();
    await s.page.waitForFunction(() => window.qm.snapshot().windows[0].text === 'About Order Entry');
    await s.shot('opened-from-project');
  } finally {
    await s.close();
  }
});
