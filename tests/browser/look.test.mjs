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

const painted = [
  'VERSION 2.00',
  'Begin Form Painted ',
  '   BackColor       =   &H00008000&',
  '   Caption         =   "Painted"',
  '   ClientHeight    =   3000',
  '   ClientLeft      =   1080',
  '   ClientTop       =   1500',
  '   ClientWidth     =   4800',
  '   Height          =   3405',
  '   Left            =   1020',
  '   Top             =   1155',
  '   Width           =   4920',
  '   Begin Frame Frame1 ',
  '      Caption         =   "Box"',
  '      Height          =   900',
  '      Left            =   300',
  '      TabIndex        =   0',
  '      Top             =   300',
  '      Width           =   1500',
  '      Begin Label Big ',
  '         BackColor       =   &H000000FF&',
  '         Caption         =   "Big"',
  '         Height          =   3000',
  '         Left            =   150',
  '         TabIndex        =   1',
  '         Top             =   300',
  '         Width           =   4000',
  '      End',
  '   End',
  'End',
  '',
].join('\r\n');

test('a form and its controls show the colours their file gives, and a container shows what it holds only within itself', async () => {
  const s = await Session.open('look-colours', { files: { 'Painted.frm': painted }, forms: ['Painted.frm'] });
  try {
    await showForm(s, 'Painted');
    const client = s.win('Painted').locator('> .client');
    assert.equal(await client.evaluate((e) => getComputedStyle(e).backgroundColor), 'rgb(0, 128, 0)');
    const big = s.page.locator('.ctl[data-name="Big"]');
    assert.equal(await big.evaluate((e) => getComputedStyle(e).backgroundColor), 'rgb(255, 0, 0)');
    // Inside the frame the label is what is drawn; just outside the frame it is not.
    const frame = await s.page.locator('.ctl[data-name="Frame1"]').boundingBox();
    const hit = (x, y) => s.page.evaluate((p) => { const e = document.elementFromPoint(p.x, p.y); return e && e.closest('.ctl') ? e.closest('.ctl').dataset.name : null; }, { x, y });
    assert.equal(await hit(frame.x + 30, frame.y + frame.height - 5), 'Big');
    assert.equal(await hit(frame.x + frame.width + 20, frame.y + frame.height - 5), null);
    assert.equal(await hit(frame.x + 30, frame.y + frame.height + 20), null);
    await s.shot('colours-and-clip');
  } finally {
    await s.close();
  }
});
