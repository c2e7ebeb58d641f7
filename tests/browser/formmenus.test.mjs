// A form's Menu controls show as its menu bar under its caption, as the
// designer shows them, with the controls below the bar.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { Session, closeBrowser } from './harness.mjs';

after(closeBrowser);

const form = [
  'VERSION 5.00',
  'Begin VB.Form Menus ',
  '   Caption         =   "Menu Form"',
  '   ClientHeight    =   3000',
  '   ClientWidth     =   4500',
  '   Left            =   9000',
  '   Top             =   1500',
  '   Begin VB.CommandButton Go ',
  '      Caption         =   "Go"',
  '      Height          =   450',
  '      Left            =   0',
  '      Top             =   0',
  '      Width           =   1500',
  '   End',
  '   Begin VB.Menu mnuFile ',
  '      Caption         =   "&File"',
  '      Begin VB.Menu mnuOpen ',
  '         Caption         =   "&Open..."',
  '         Shortcut        =   ^O',
  '      End',
  '      Begin VB.Menu mnuExit ',
  '         Caption         =   "E&xit"',
  '         Enabled         =   0   \'False',
  '      End',
  '   End',
  '   Begin VB.Menu mnuHidden ',
  '      Caption         =   "Hidden"',
  '      Visible         =   0   \'False',
  '   End',
  '   Begin VB.Menu mnuHelp ',
  '      Caption         =   "&Help"',
  '   End',
  'End',
  '',
].join('\r\n');

test("a form's menus are its menu bar, a caption opens its popup, and a script's change shows", async () => {
  const s = await Session.open('form-menus', { files: { 'Menus.frm': form }, forms: ['Menus.frm'] });
  try {
    const win = s.win('Menu Form');
    const bar = win.locator('.menubar');
    await bar.waitFor();
    const captions = async () => (await bar.locator('> span').allTextContents());
    assert.deepEqual(await captions(), ['File', 'Help']);
    // The controls stand below the bar (its bottom border is the client area's first line).
    const bb = await bar.boundingBox();
    const go = await win.locator('.ctl[data-name="Go"]').boundingBox();
    assert.ok(go.y >= bb.y + bb.height - 1, `the button (${go.y}) below the bar (${bb.y + bb.height})`);
    await s.shot('menu-bar');
    await bar.locator('> span', { hasText: 'File' }).click();
    const popup = s.page.locator('.popup');
    await popup.locator('.item', { hasText: 'Open...' }).waitFor();
    assert.equal(await popup.locator('.item.gray', { hasText: 'Exit' }).count(), 1);
    // The item's Shortcut stands at the popup's right, as the editor's own menus show theirs.
    const key = popup.locator('.item', { hasText: 'Open...' }).locator('.key');
    assert.equal(await key.textContent(), 'Ctrl+O');
    const kb = await key.boundingBox(), pb = await popup.boundingBox();
    assert.ok(pb.x + pb.width - (kb.x + kb.width) <= 12, `the key's right edge (${kb.x + kb.width}) at the popup's (${pb.x + pb.width})`);
    await s.shot('menu-popup');
    await s.page.mouse.click(900, 700);  // on the desktop: the popup closes
    await popup.waitFor({ state: 'detached' });
    await s.typeScript('Menus!mnuHidden.Visible = True\nMenus!mnuHelp.Caption = "&About"');
    await s.page.keyboard.press('F5');
    await bar.locator('> span', { hasText: 'About' }).waitFor();
    assert.deepEqual(await captions(), ['File', 'Hidden', 'About']);
    await s.shot('menu-changed');
    assert.deepEqual(s.pageErrors, []);
  } finally {
    await s.close();
  }
});

// At design time a form's menus run nothing (no code runs while designing):
// their Shortcut keys must not take the designer's or the editor's own keys,
// and a click on an item only closes the popup.
const shortcuts = [
  'VERSION 5.00',
  'Begin VB.Form Keys ',
  '   Caption         =   "Keys Form"',
  '   ClientHeight    =   3000',
  '   ClientWidth     =   4500',
  '   Left            =   9000',
  '   Top             =   1500',
  '   Begin VB.CommandButton Go ',
  '      Caption         =   "Go"',
  '      Height          =   450',
  '      Left            =   0',
  '      Top             =   0',
  '      Width           =   1500',
  '   End',
  '   Begin VB.CommandButton Stay ',
  '      Caption         =   "Stay"',
  '      Height          =   450',
  '      Left            =   2000',
  '      Top             =   0',
  '      Width           =   1500',
  '   End',
  '   Begin VB.Menu mnuEdit ',
  '      Caption         =   "&Edit"',
  '      Begin VB.Menu mnuCut ',
  '         Caption         =   "Cu&t"',
  '         Shortcut        =   ^X',
  '      End',
  '      Begin VB.Menu mnuSave ',
  '         Caption         =   "&Save"',
  '         Shortcut        =   ^S',
  '      End',
  '      Begin VB.Menu mnuRun ',
  '         Caption         =   "&Run"',
  '         Shortcut        =   {F5}',
  '      End',
  '   End',
  'End',
  '',
].join('\r\n');

test("a form's menu Shortcuts fire nothing at design time; the designer's and the editor's keys keep working", async () => {
  const s = await Session.open('form-menu-keys', { files: { 'Keys.frm': shortcuts }, forms: ['Keys.frm'] });
  try {
    const win = s.win('Keys Form');
    await win.locator('.menubar').waitFor();
    await s.typeScript('Keys!Stay.Caption = "Ran"');
    const ran = () => s.page.locator('.ctl[data-name="Stay"]').textContent();
    // The form active, its control selected: F5 and Ctrl+S are the form's menus' keys, and do nothing.
    await win.locator('> .cap').click();
    await s.page.waitForFunction(() => window.qm.snapshot().windows[0].text === 'Keys Form');
    await s.page.locator('.ctl[data-name="Go"]').click();
    await s.page.keyboard.press('F5');
    await s.page.keyboard.press('Control+s');
    // Ctrl+X is the designer's own: the selected control goes, as Cut in the designer.
    await s.page.keyboard.press('Control+x');
    await s.page.locator('.ctl[data-name="Go"]').waitFor({ state: 'detached' });
    assert.equal(await ran(), 'Stay', 'F5 on the form ran no script');
    assert.equal(await s.page.locator('.win .cap .title', { hasText: /^Save As$/ }).count(), 0, 'Ctrl+S opened no dialog');
    // A click on the item whose key is F5 closes the popup and runs nothing.
    await win.locator('.menubar > span', { hasText: 'Edit' }).click();
    const popup = s.page.locator('.popup');
    await popup.locator('.item', { hasText: 'Run' }).click();
    await popup.waitFor({ state: 'detached' });
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await ran(), 'Stay', 'the item ran nothing');
    await s.shot('inert');
    // In the editor the same keys are the editor's: F5 runs the script, Ctrl+A is Save As.
    await s.win(/^Quilmark - /).locator('canvas').first().click();
    await s.page.waitForFunction(() => /^Quilmark - /.test(window.qm.snapshot().windows[0].text));
    await s.page.keyboard.press('F5');
    await s.page.locator('.ctl[data-name="Stay"]', { hasText: 'Ran' }).waitFor();
    await s.page.keyboard.press('Control+a');
    await s.win('Save As').waitFor();
    await s.page.keyboard.press('Escape');
    await s.win('Save As').waitFor({ state: 'detached' });
    assert.deepEqual(s.pageErrors, []);
  } finally {
    await s.close();
  }
});
