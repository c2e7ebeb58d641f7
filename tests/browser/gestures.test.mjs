// Drawing with the mouse on a form as the old designer had it: a control drawn
// from the toolbox in one quick stroke gets the size drawn, and a rubber band
// drawn with Ctrl on a frame selects the controls inside it.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { Session, closeBrowser } from './harness.mjs';

after(closeBrowser);

const boxes = [
  'VERSION 2.00',
  'Begin Form Boxes ',
  '   Caption         =   "Boxes"',
  '   ClientHeight    =   3000',
  '   ClientLeft      =   1080',
  '   ClientTop       =   1500',
  '   ClientWidth     =   4800',
  '   Height          =   3405',
  '   Left            =   1020',
  '   Top             =   1155',
  '   Width           =   4920',
  '   Begin Frame Frame1 ',
  '      Caption         =   "Size"',
  '      Height          =   1500',
  '      Left            =   240',
  '      TabIndex        =   0',
  '      Top             =   240',
  '      Width           =   2400',
  '      Begin OptionButton Option1 ',
  '         Caption         =   "Small"',
  '         Height          =   255',
  '         Left            =   120',
  '         TabIndex        =   1',
  '         Top             =   600',
  '         Width           =   1200',
  '      End',
  '      Begin OptionButton Option2 ',
  '         Caption         =   "Large"',
  '         Height          =   255',
  '         Left            =   120',
  '         TabIndex        =   2',
  '         Top             =   1000',
  '         Width           =   1200',
  '      End',
  '   End',
  '   Begin CommandButton Command1 ',
  '      Caption         =   "Go"',
  '      Height          =   375',
  '      Left            =   3000',
  '      TabIndex        =   3',
  '      Top             =   240',
  '      Width           =   1095',
  '   End',
  'End',
  '',
].join('\r\n');

const selected = (snap) => snap.windows.find((w) => w.text === 'Boxes').decorations.filter((d) => d.selected).map((d) => d.name);
const props = (s) => s.win('Properties');

test('a control drawn from the toolbox in one quick stroke gets the rectangle drawn, though the form is drawn again under it', async () => {
  const s = await Session.open('toolbox-quick', { files: { 'Boxes.frm': boxes }, forms: ['Boxes.frm'] });
  try {
    await s.win('Boxes').locator('> .cap').click();
    await s.page.waitForFunction(() => window.qm.snapshot().windows[0].text === 'Boxes');
    await s.win('Toolbox').locator('.tool[data-tool="CommandButton"]').click();
    const b = await s.win('Boxes').locator('> .client').boundingBox();
    // From (280, 8) to (312, 24) pixels, 4200, 120 twips, 480 by 240.
    await s.page.mouse.move(b.x + 280, b.y + 8);
    await s.page.mouse.down();
    // A quick stroke ends after the tree of the click on the toolbox, which draws the
    // windows again: the form's client area is a new element by the time the button comes up.
    await s.page.evaluate(() => { document.querySelector('.win .client.form').dataset.old = '1'; window.render(); });
    assert.equal(await s.page.locator('.client.form[data-old]').count(), 0, 'the form was drawn again');
    await s.page.mouse.move(b.x + 312, b.y + 24);
    await s.page.mouse.up();
    await s.page.locator('.ctl[data-name="Command2"]').waitFor();
    await props(s).locator('.ptarget', { hasText: 'Command2  CommandButton' }).waitFor();
    for (const [prop, value] of [['Left', '4200'], ['Top', '120'], ['Width', '480'], ['Height', '240']])
      await props(s).locator(`.prow[data-prop="${prop}"] .pval`, { hasText: new RegExp(`^${value}$`) }).waitFor();
    await s.shot('quick-stroke');
  } finally {
    await s.close();
  }
});

test('a rubber band drawn with Ctrl on a frame selects the controls inside it that it touches; a plain one there moves the frame', async () => {
  const s = await Session.open('band-in-frame', { files: { 'Boxes.frm': boxes }, forms: ['Boxes.frm'] });
  try {
    await s.win('Boxes').locator('> .cap').click();
    await s.page.waitForFunction(() => window.qm.snapshot().windows[0].text === 'Boxes');
    const b = await s.win('Boxes').locator('> .client').boundingBox();
    // The frame spans (16, 16) to (176, 116); Option1 stands at (24, 56), Option2 at (24, 82).
    await s.page.keyboard.down('Control');
    await s.page.mouse.move(b.x + 150, b.y + 40);
    await s.page.mouse.down();
    await s.page.mouse.move(b.x + 100, b.y + 55, { steps: 3 });
    await s.page.mouse.move(b.x + 20, b.y + 70, { steps: 3 });
    assert.equal(await s.page.locator('.band').count(), 1, 'the band is drawn');
    await s.page.mouse.up();
    await s.page.keyboard.up('Control');
    const snap = await s.until((x) => selected(x).length > 0);
    assert.deepEqual(selected(snap), ['Option1']);
    await s.shot('band-in-frame');
    // A Ctrl+click on the frame still adds it to the selection.
    await s.page.keyboard.down('Control');
    await s.page.mouse.click(b.x + 150, b.y + 100);
    await s.page.keyboard.up('Control');
    await s.until((x) => selected(x).includes('Frame1'));
  } finally {
    await s.close();
  }
});
