// The designer's own tools on the page: the properties window edits the
// selected control, a control is dragged on its form, and Delete takes a
// container with its contents; each is checked in the saved bytes or by a script.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Session, closeBrowser } from './harness.mjs';

after(closeBrowser);

const DESIGNER = /^Quilmark Designer \[/;
const here = path.dirname(fileURLToPath(import.meta.url));
const layout = fs.readFileSync(path.join(here, '..', 'data', 'app', 'Layout.frm'));

// A small form of our own: a frame holding an option button, and a button beside it.
const boxes = Buffer.from(
  [
    'VERSION 2.00',
    'Begin Form Boxes ',
    '   Caption         =   "Boxes"',
    '   ClientHeight    =   3000',
    '   ClientLeft      =   1080',
    '   ClientTop       =   1500',
    '   ClientWidth     =   4800',
    '   Height          =   3405',
    '   Left            =   1020',
    '   ScaleHeight     =   3000',
    '   ScaleWidth      =   4800',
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
    '   End',
    '   Begin CommandButton Command1 ',
    '      Caption         =   "Go"',
    '      Height          =   375',
    '      Left            =   3000',
    '      TabIndex        =   2',
    '      Top             =   240',
    '      Width           =   1095',
    '   End',
    'End',
    '',
  ].join('\r\n'),
  'latin1',
);

// Command1's block of Layout.frm with some of its lines changed, as the designer writes them.
function withCommand1(bytes, changes) {
  let text = bytes.toString('latin1');
  const start = text.indexOf('Begin CommandButton Command1 ');
  const end = text.indexOf('End', start);
  let block = text.slice(start, end);
  for (const [prop, value] of Object.entries(changes)) {
    const next = block.replace(new RegExp(`(\\r\\n\\s+${prop}\\s+=\\s+)[^\\r]*`), `$1${value}`);
    assert.notEqual(next, block, `Command1 has a ${prop} line`);
    block = next;
  }
  text = text.slice(0, start) + block + text.slice(end);
  return Buffer.from(text, 'latin1');
}

const onDisk = (s, file) => fs.readFileSync(path.join(s.dir, file));

async function untilOnDisk(s, file, want) {
  const deadline = Date.now() + 10000;
  while (!onDisk(s, file).equals(want) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
  assert.equal(onDisk(s, file).toString('latin1'), want.toString('latin1'));
}

async function openForm(name, file, bytes) {
  const s = await Session.open(name, { files: { [file]: bytes }, forms: [file] });
  await s.win(DESIGNER).waitFor();
  await s.win('Properties').waitFor();
  return s;
}

const props = (s) => s.win('Properties');

// Brings a form's window forward (the editor's window starts over it).
async function showForm(s, caption) {
  await s.win(caption).locator('> .cap').click();
  await s.page.waitForFunction((c) => window.qm.snapshot().windows[0].text === c, caption);
}

async function editProperty(s, prop, text) {
  await props(s).locator(`.prow[data-prop="${prop}"] .pval`).click();
  const input = props(s).locator(`.prow[data-prop="${prop}"] input`);
  await input.waitFor();
  await input.fill(text);
  await input.press('Enter');
}

test('the properties window shows the selected control and sets its Caption; Save writes it', async () => {
  const s = await openForm('properties-caption', 'Layout.frm', layout);
  try {
    await showForm(s, 'Layout');
    // The form itself when nothing is selected.
    await props(s).locator('.ptarget', { hasText: 'Layout  Form' }).waitFor();
    await s.page.locator('.ctl[data-name="Command1"]').click();
    await props(s).locator('.ptarget', { hasText: 'Command1  CommandButton' }).waitFor();
    // Rows sorted by name, with the values as the file has them.
    const names = await props(s).locator('.prow .pname').allTextContents();
    assert.deepEqual(names, [...names].sort((a, b) => a.localeCompare(b, 'en', { sensitivity: 'base' })));
    await props(s).locator('.prow[data-prop="Left"] .pval', { hasText: /^360$/ }).waitFor();
    await editProperty(s, 'Caption', 'Go');
    await s.page.locator('.ctl[data-name="Command1"]', { hasText: 'Go' }).waitFor();
    await props(s).locator('.prow[data-prop="Caption"] .pval', { hasText: /^Go$/ }).waitFor();
    await s.shot('caption-set');
    await s.menu(DESIGNER, 'File', 'Save Form');
    await untilOnDisk(s, 'Layout.frm', withCommand1(layout, { Caption: '"Go"' }));
  } finally {
    await s.close();
  }
});

test('a refused edit shows the designer message and changes nothing', async () => {
  const s = await openForm('properties-refused', 'Layout.frm', layout);
  try {
    await showForm(s, 'Layout');
    await s.page.locator('.ctl[data-name="Command1"]').click();
    await props(s).locator('.ptarget', { hasText: 'Command1' }).waitFor();
    // A name already taken on the form.
    await editProperty(s, 'Name', 'Command2');
    const box = s.win('Form Designer');
    await box.waitFor();
    await s.shot('refused');
    await box.locator('.child.button').first().click();
    await box.waitFor({ state: 'detached' });
    await props(s).locator('.prow[data-prop="Name"] .pval', { hasText: /^Command1$/ }).waitFor();
    assert.equal(await s.page.locator('.ctl[data-name="Command2"]').count(), 1);
  } finally {
    await s.close();
  }
});

test('a True/False property is picked from its drop-down', async () => {
  const s = await openForm('properties-boolean', 'Layout.frm', layout);
  try {
    await showForm(s, 'Layout');
    await s.page.locator('.ctl[data-name="Command1"]').click();
    await props(s).locator('.ptarget', { hasText: 'Command1' }).waitFor();
    await props(s).locator('.prow[data-prop="Enabled"] .pval').click();
    const pick = props(s).locator('.prow[data-prop="Enabled"] select');
    await pick.selectOption({ label: 'False' });
    await props(s).locator('.prow[data-prop="Enabled"] .pval', { hasText: /^False$/ }).waitFor();
    await s.menu(DESIGNER, 'File', 'Save Form');
    const saved = () => onDisk(s, 'Layout.frm').toString('latin1');
    const deadline = Date.now() + 10000;
    while (!/Enabled\s+=\s+0\s/.test(saved()) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
    const block = saved().slice(saved().indexOf('Begin CommandButton Command1 '));
    assert.match(block.slice(0, block.indexOf('End')), /Enabled\s+=\s+0 +'False\r\n|Enabled\s+=\s+0\r\n/);
  } finally {
    await s.close();
  }
});

test('a control dragged on its form moves on the grid; Save writes its place', async () => {
  const s = await openForm('drag-control', 'Layout.frm', layout);
  try {
    await showForm(s, 'Layout');
    const ctl = s.page.locator('.ctl[data-name="Command1"]');
    const b = await ctl.boundingBox();
    await s.page.mouse.move(b.x + 10, b.y + 10);
    await s.page.mouse.down();
    // 40 and 16 pixels: 600 and 240 twips, from (360, 2400).
    await s.page.mouse.move(b.x + 30, b.y + 18, { steps: 3 });
    await s.page.mouse.move(b.x + 50, b.y + 26, { steps: 3 });
    await s.page.mouse.up();
    await props(s).locator('.prow[data-prop="Left"] .pval', { hasText: /^960$/ }).waitFor();
    await props(s).locator('.prow[data-prop="Top"] .pval', { hasText: /^2640$/ }).waitFor();
    await s.shot('dragged');
    await s.menu(DESIGNER, 'File', 'Save Form');
    await untilOnDisk(s, 'Layout.frm', withCommand1(layout, { Left: '960', Top: '2640' }));
  } finally {
    await s.close();
  }
});

test('Delete removes a frame with its contents, and a script counts what is left', async () => {
  const s = await openForm('delete-frame', 'Boxes.frm', boxes);
  try {
    await showForm(s, 'Boxes');
    const frame = s.page.locator('.ctl[data-name="Frame1"]');
    await frame.click({ position: { x: 4, y: 12 } });
    await props(s).locator('.ptarget', { hasText: 'Frame1  Frame' }).waitFor();
    await s.page.keyboard.press('Delete');
    await frame.waitFor({ state: 'detached' });
    assert.equal(await s.page.locator('.ctl[data-name="Option1"]').count(), 0);
    await s.page.locator('.ctl[data-name="Command1"]').waitFor();
    // The editor takes the keys again once its window is active.
    await s.shot('deleted');
    await s.win(/^Quilmark - /).locator('> .cap').click({ position: { x: 330, y: 8 } });  // right of the form over it
    await s.typeScript('MsgBox "left: " & Forms(0).Controls.Count');
    await s.page.keyboard.press('F5');
    const box = s.page.locator('.win .child', { hasText: 'left: 1' });
    await box.waitFor();
    await s.shot('counted');
    await s.page.keyboard.press('Enter');
    await box.waitFor({ state: 'detached' });
    // Ctrl+Z on the form brings them back.
    await showForm(s, 'Boxes');
    await s.page.locator('.ctl[data-name="Command1"]').click();
    await s.page.keyboard.press('Control+z');
    await frame.waitFor();
    await s.page.locator('.ctl[data-name="Option1"]').waitFor();
  } finally {
    await s.close();
  }
});

test('a class picked in the toolbox and drawn on a form adds a control with a fresh name', async () => {
  const s = await openForm('toolbox-add', 'Layout.frm', layout);
  try {
    await showForm(s, 'Layout');
    await s.win('Toolbox').locator('.tool[data-tool="CommandButton"]').click();
    const client = s.win('Layout').locator('> .client');
    const b = await client.boundingBox();
    // From (200, 16) to (280, 40) pixels: 3000, 240 twips, 1200 by 360.
    await s.page.mouse.move(b.x + 200, b.y + 16);
    await s.page.mouse.down();
    await s.page.mouse.move(b.x + 240, b.y + 30, { steps: 3 });
    await s.page.mouse.move(b.x + 280, b.y + 40, { steps: 3 });
    await s.page.mouse.up();
    await s.shot('drawn');
    await s.page.locator('.ctl[data-name="Command3"]').waitFor();
    await props(s).locator('.ptarget', { hasText: 'Command3  CommandButton' }).waitFor();
    await props(s).locator('.prow[data-prop="Left"] .pval', { hasText: /^3000$/ }).waitFor();
    await props(s).locator('.prow[data-prop="Width"] .pval', { hasText: /^1200$/ }).waitFor();
    await s.shot('added');
  } finally {
    await s.close();
  }
});

test('a rubber band on a form selects the controls it touches; the properties window shows what they share', async () => {
  const s = await openForm('rubber-band', 'Layout.frm', layout);
  try {
    await showForm(s, 'Layout');
    const client = s.win('Layout').locator('> .client');
    const b = await client.boundingBox();
    // Around both option buttons (at 32, 64 and 32, 88 pixels), from the empty form left of them.
    await s.page.mouse.move(b.x + 20, b.y + 60);
    await s.page.mouse.down();
    await s.page.mouse.move(b.x + 40, b.y + 80, { steps: 3 });
    await s.page.mouse.move(b.x + 60, b.y + 100, { steps: 3 });
    await s.page.mouse.up();
    await props(s).locator('.ptarget', { hasText: '(2 controls) OptionButton' }).waitFor();
    await s.shot('banded');
    await editProperty(s, 'Caption', 'Both');
    await s.page.locator('.ctl[data-name="Option1(0)"]', { hasText: 'Both' }).waitFor();
    await s.page.locator('.ctl[data-name="Option1(1)"]', { hasText: 'Both' }).waitFor();
  } finally {
    await s.close();
  }
});

test('the project window lists the forms, marks a changed one, brings one forward by View Form and saves it', async () => {
  const s = await Session.open('project-window', {
    files: { 'Layout.frm': layout, 'Boxes.frm': boxes },
    forms: ['Layout.frm', 'Boxes.frm'],
  });
  try {
    const project = s.win('Project');
    await project.locator('.pform[data-form="Boxes"]').waitFor();
    assert.deepEqual(await project.locator('.pform').allTextContents(), ['  Layout (Layout.frm)', '  Boxes (Boxes.frm)']);
    await project.locator('.pform[data-form="Layout"]').click();
    await project.locator('button', { hasText: 'View Form' }).click();
    await s.page.waitForFunction(() => window.qm.snapshot().windows[0].text === 'Layout');
    await props(s).locator('.ptarget', { hasText: 'Layout  Form' }).waitFor();
    await editProperty(s, 'Caption', 'Laid out');
    await project.locator('.pform[data-form="Layout"]', { hasText: /^\* Layout/ }).waitFor();
    await s.shot('changed-mark');
    await project.locator('.pform[data-form="Boxes"]').click();
    await project.locator('button', { hasText: 'View Form' }).click();
    await s.page.waitForFunction(() => window.qm.snapshot().windows[0].text === 'Boxes');
    await props(s).locator('.ptarget', { hasText: 'Boxes  Form' }).waitFor();
    // Forms(0) follows the form brought forward.
    await s.win(/^Quilmark - /).locator('> .cap').click({ position: { x: 330, y: 8 } });
    await s.typeScript('MsgBox "first: " & Forms(0).Name');
    await s.page.keyboard.press('F5');
    const box = s.page.locator('.win .child', { hasText: 'first: Boxes' });
    await box.waitFor();
    await s.page.keyboard.press('Enter');
    await box.waitFor({ state: 'detached' });
    await project.locator('.pform[data-form="Layout"]').click();
    await project.locator('button', { hasText: 'Save' }).click();
    await project.locator('.pform[data-form="Layout"]', { hasText: /^ {2}Layout/ }).waitFor();
    assert.match(onDisk(s, 'Layout.frm').toString('latin1'), /Begin Form Layout \r\n {3}Caption {9}= {3}"Laid out"\r\n/);
  } finally {
    await s.close();
  }
});

test('the fonts dialog sets the font properties together', async () => {
  const s = await openForm('font-dialog', 'Layout.frm', layout);
  try {
    await showForm(s, 'Layout');
    await s.page.locator('.ctl[data-name="Command1"]').click();
    await props(s).locator('.ptarget', { hasText: 'Command1' }).waitFor();
    await props(s).locator('.prow[data-prop="FontName"] .pval').click();
    const dialog = props(s).locator('[data-dialog="font"]');
    await dialog.waitFor();
    await dialog.locator('[data-field="name"]').fill('Arial');
    await dialog.locator('[data-field="size"]').fill('12');
    await dialog.locator('[data-field="italic"]').check();
    await s.shot('font-dialog');
    await dialog.locator('button', { hasText: 'OK' }).click();
    await props(s).locator('.prow[data-prop="FontName"] .pval', { hasText: /^Arial$/ }).waitFor();
    await props(s).locator('.prow[data-prop="FontSize"] .pval', { hasText: /^12$/ }).waitFor();
    await props(s).locator('.prow[data-prop="FontItalic"] .pval', { hasText: /^True$/ }).waitFor();
    await props(s).locator('.prow[data-prop="FontBold"] .pval', { hasText: /^True$/ }).waitFor();
  } finally {
    await s.close();
  }
});

test('the arrows move the selection a grid step, Shift sizes it, and a handle dragged sizes it', async () => {
  const s = await openForm('keys-and-handles', 'Layout.frm', layout);
  try {
    await showForm(s, 'Layout');
    await s.page.locator('.ctl[data-name="Command1"]').click();
    await props(s).locator('.ptarget', { hasText: 'Command1' }).waitFor();
    const value = (prop, text) => props(s).locator(`.prow[data-prop="${prop}"] .pval`, { hasText: new RegExp(`^${text}$`) }).waitFor();
    await s.page.keyboard.press('ArrowRight');
    await value('Left', '480');
    // Its right edge on the grid one step on: 480 + 1095 + 120 lands on 1680.
    await s.page.keyboard.press('Shift+ArrowRight');
    await value('Width', '1200');
    await value('Left', '480');
    // The bottom handle, 16 pixels (240 twips) down: the bottom edge from 2775 to 3015, on the grid at 3000.
    const grabs = s.win('Layout').locator('.grab.h');
    assert.equal(await grabs.count(), 8);
    // Left column top to bottom, then the middle's top and bottom, then the right column.
    const bottom = await grabs.nth(4).boundingBox();
    await s.page.mouse.move(bottom.x + 3, bottom.y + 3);
    await s.page.mouse.down();
    await s.page.mouse.move(bottom.x + 3, bottom.y + 11, { steps: 2 });
    await s.page.mouse.move(bottom.x + 3, bottom.y + 19, { steps: 2 });
    await s.page.mouse.up();
    await value('Height', '600');
    await value('Top', '2400');
    // Ctrl+Z takes back the last edit only.
    await s.page.keyboard.press('Control+z');
    await value('Height', '375');
    await value('Width', '1200');
  } finally {
    await s.close();
  }
});

test('Ctrl+C and Ctrl+V on a form paste a copy; the name taken asks about a control array', async () => {
  const s = await openForm('copy-paste', 'Layout.frm', layout);
  try {
    await showForm(s, 'Layout');
    await s.page.locator('.ctl[data-name="Command1"]').click();
    await props(s).locator('.ptarget', { hasText: 'Command1' }).waitFor();
    await s.page.keyboard.press('Control+c');
    await s.page.keyboard.press('Control+v');
    const ask = s.win('Form Designer');
    await ask.locator('.child', { hasText: "You already have a control named 'Command1'. Do you want to create a control array?" }).waitFor();
    await s.shot('array-question');
    await s.button('Form Designer', 'No').click();
    await s.page.locator('.ctl[data-name="Command3"]', { hasText: 'One' }).waitFor();
    await props(s).locator('.ptarget', { hasText: 'Command3  CommandButton' }).waitFor();
  } finally {
    await s.close();
  }
});

test('a colour is picked from the palette, a plain one or a system one by name', async () => {
  const s = await openForm('colour-palette', 'Layout.frm', layout);
  try {
    await showForm(s, 'Layout');
    await s.page.locator('.ctl[data-name="Command1"]').click();
    await props(s).locator('.ptarget', { hasText: 'Command1' }).waitFor();
    const row = props(s).locator('.prow[data-prop="BackColor"]');
    await row.locator('.pval').click();
    await row.locator('.ppal').waitFor();
    await s.shot('palette');
    await row.locator('.pswatch[title="Light Red"]').click();
    await row.locator('.pval', { hasText: /^&H000000FF&$/ }).waitFor();
    await row.locator('.pval').click();
    await row.locator('.psys[title="Button Face"]').click();
    await row.locator('.pval', { hasText: /^&H8000000F&$/ }).waitFor();
  } finally {
    await s.close();
  }
});

test('a picture is loaded from a bitmap picked in the Load Picture dialog', async () => {
  const dot = Buffer.concat([Buffer.from('BM', 'latin1'), Buffer.alloc(28, 1)]);
  const s = await Session.open('picture-file', { files: { 'Layout.frm': layout, 'dot.bmp': dot }, forms: ['Layout.frm'] });
  try {
    await s.win('Properties').waitFor();
    await showForm(s, 'Layout');
    const row = props(s).locator('.prow[data-prop="Picture"]');
    await row.locator('.pval', { hasText: '(None)' }).waitFor();
    await row.locator('.pval').click();
    await s.win('Load Picture').waitFor();
    await s.page.keyboard.type('dot.bmp');
    await s.page.keyboard.press('Enter');
    await s.win('Load Picture').waitFor({ state: 'detached' });
    await row.locator('.pval', { hasText: /^\(Bitmap\)$/ }).waitFor();
    await s.shot('picture-loaded');
  } finally {
    await s.close();
  }
});

test("while a script's message box is up, an edit in the properties window changes nothing", async () => {
  const s = await openForm('edit-under-box', 'Layout.frm', layout);
  try {
    await showForm(s, 'Layout');
    await s.page.locator('.ctl[data-name="Command1"]').click();
    await props(s).locator('.ptarget', { hasText: 'Command1' }).waitFor();
    await s.win(/^Quilmark - /).locator('> .cap').click({ position: { x: 330, y: 8 } });
    await s.typeScript('MsgBox "wait"');
    await s.page.keyboard.press('F5');
    const box = s.page.locator('.win .child', { hasText: 'wait' });
    await box.waitFor();
    await editProperty(s, 'Caption', 'Sneaked');
    // Give the host time to have done it, were it taken.
    await new Promise((r) => setTimeout(r, 300));
    await s.page.locator('.ctl[data-name="Command1"]', { hasText: 'One' }).waitFor();
    await s.shot('refused-under-box');
    await s.page.keyboard.press('Enter');
    await box.waitFor({ state: 'detached' });
    await props(s).locator('.prow[data-prop="Caption"] .pval', { hasText: /^One$/ }).waitFor();
  } finally {
    await s.close();
  }
});

test('a tool window closed by its close box comes back from the Window menu', async () => {
  const s = await openForm('tool-window-back', 'Layout.frm', layout);
  try {
    await props(s).locator('> .cap .sysbox').dblclick();
    await props(s).waitFor({ state: 'detached' });
    await s.menu(DESIGNER, 'Window', 'Properties');
    await props(s).locator('.ptarget', { hasText: 'Layout  Form' }).waitFor();
  } finally {
    await s.close();
  }
});

// Where an element is drawn, once it is (a newer snapshot may be drawing it again).
async function boxOf(locator) {
  const deadline = Date.now() + 10000;
  for (;;) {
    const b = await locator.boundingBox();
    if (b || Date.now() > deadline) return b;
    await new Promise((r) => setTimeout(r, 20));
  }
}

// Boxes.frm saved: each control's Begin line, indented by its depth, and
// whether it stands inside the frame's block.
function nesting(bytes) {
  const text = bytes.toString('latin1');
  const from = text.indexOf('   Begin Frame Frame1 '), to = text.indexOf('\r\n   End\r\n', from);
  const inFrame = (name) => {
    const at = text.search(new RegExp(`\\r\\n +Begin \\w+ ${name} `));
    return at > from && at < to;
  };
  return { text, inFrame };
}

test('a control drawn with the toolbox over a frame goes into the frame; Save writes it inside', async () => {
  const s = await openForm('toolbox-into-frame', 'Boxes.frm', boxes);
  try {
    await showForm(s, 'Boxes');
    await s.win('Toolbox').locator('.tool[data-tool="Label"]').click();
    const client = s.win('Boxes').locator('> .client');
    const b = await client.boundingBox();
    // From (40, 60) to (100, 80) pixels of the form, over the frame at (16, 16):
    // 600, 900 twips on the form, 360, 660 in the frame.
    await s.page.mouse.move(b.x + 40, b.y + 60);
    await s.page.mouse.down();
    await s.page.mouse.move(b.x + 70, b.y + 70, { steps: 3 });
    await s.page.mouse.move(b.x + 100, b.y + 80, { steps: 3 });
    await s.page.mouse.up();
    await props(s).locator('.ptarget', { hasText: 'Label1  Label' }).waitFor();
    await props(s).locator('.prow[data-prop="Left"] .pval', { hasText: /^360$/ }).waitFor();
    await props(s).locator('.prow[data-prop="Top"] .pval', { hasText: /^720$/ }).waitFor();
    // Drawn where it was drawn: at the frame's place plus its own.
    const label = await boxOf(s.page.locator('.ctl[data-name="Label1"]'));
    assert.deepEqual([Math.round(label.x - b.x), Math.round(label.y - b.y)], [40, 64]);
    await s.shot('drawn-in-frame');
    await s.menu(DESIGNER, 'File', 'Save Form');
    const deadline = Date.now() + 10000;
    while (!onDisk(s, 'Boxes.frm').includes('Label1') && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
    const saved = nesting(onDisk(s, 'Boxes.frm'));
    assert.ok(saved.inFrame('Label1'), saved.text);
    assert.match(saved.text, /\r\n      Begin Label Label1 \r\n/);
    assert.ok(!saved.inFrame('Command1'));
  } finally {
    await s.close();
  }
});

test('a control dragged into a frame and out again changes containers and keeps its place; Save writes the nesting', async () => {
  const s = await openForm('drag-into-frame', 'Boxes.frm', boxes);
  try {
    await showForm(s, 'Boxes');
    const client = s.win('Boxes').locator('> .client');
    const b = await client.boundingBox();
    const drag = async (name, dx, dy) => {
      const c = await boxOf(s.page.locator(`.ctl[data-name="${name}"]`));
      await s.page.mouse.move(c.x + 10, c.y + 10);
      await s.page.mouse.down();
      await s.page.mouse.move(c.x + 10 + dx / 2, c.y + 10 + dy / 2, { steps: 3 });
      await s.page.mouse.move(c.x + 10 + dx, c.y + 10 + dy, { steps: 3 });
      await s.page.mouse.up();
    };
    // Command1 from (200, 16) pixels by (-150, +30): (750, 690) twips on the form,
    // (510, 450) in the frame at (240, 240), on the grid (480, 480).
    await drag('Command1', -150, 30);
    await props(s).locator('.prow[data-prop="Left"] .pval', { hasText: /^480$/ }).waitFor();
    await props(s).locator('.prow[data-prop="Top"] .pval', { hasText: /^480$/ }).waitFor();
    const inside = await boxOf(s.page.locator('.ctl[data-name="Command1"]'));
    assert.deepEqual([Math.round(inside.x - b.x), Math.round(inside.y - b.y)], [48, 48]);
    await s.shot('dragged-in');
    await s.menu(DESIGNER, 'File', 'Save Form');
    let deadline = Date.now() + 10000;
    while (!nesting(onDisk(s, 'Boxes.frm')).inFrame('Command1') && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
    let saved = nesting(onDisk(s, 'Boxes.frm'));
    assert.ok(saved.inFrame('Command1'), saved.text);
    assert.match(saved.text, /\r\n      Begin CommandButton Command1 \r\n         Caption         =   "Go"\r\n/);
    // And out again onto the form, beside the frame: (720, 720) + (200, 0) pixels = (3720, 720) twips.
    await drag('Command1', 200, 0);
    await props(s).locator('.prow[data-prop="Left"] .pval', { hasText: /^3720$/ }).waitFor();
    await props(s).locator('.prow[data-prop="Top"] .pval', { hasText: /^720$/ }).waitFor();
    await s.menu(DESIGNER, 'File', 'Save Form');
    deadline = Date.now() + 10000;
    while (nesting(onDisk(s, 'Boxes.frm')).inFrame('Command1') && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
    saved = nesting(onDisk(s, 'Boxes.frm'));
    assert.ok(!saved.inFrame('Command1'), saved.text);
    assert.match(saved.text, /\r\n   Begin CommandButton Command1 \r\n      Caption         =   "Go"\r\n/);
    assert.ok(saved.inFrame('Option1'));
    await s.shot('dragged-out');
  } finally {
    await s.close();
  }
});

test('what is typed in the fonts dialog, and where, stays while newer snapshots arrive', async () => {
  const s = await openForm('font-dialog-typing', 'Layout.frm', layout);
  try {
    // A long script, for the wheel to scroll while the dialog is being typed in.
    await s.page.evaluate((t) => navigator.clipboard.writeText(t), Array.from({ length: 60 }, (_, i) => `' ${i}`).join('\n'));
    await s.page.keyboard.press('Control+v');
    await s.page.waitForFunction(() => window.qm.editText().endsWith("' 59"));
    await showForm(s, 'Layout');
    await s.page.locator('.ctl[data-name="Command1"]').click();
    await props(s).locator('.ptarget', { hasText: 'Command1' }).waitFor();
    await props(s).locator('.prow[data-prop="FontName"] .pval').click();
    const dialog = props(s).locator('[data-dialog="font"]');
    const name = dialog.locator('[data-field="name"]');
    await name.click();
    await s.page.keyboard.press('Control+a');
    await s.page.keyboard.type('Ari');
    await dialog.locator('[data-field="size"]').fill('14');
    await name.click();
    await s.page.keyboard.press('End');
    // The wheel over the script scrolls it: the host sends snapshot after snapshot.
    const serial = await s.state(() => window.qm.snapshot().serial);
    const editor = await s.win(/^Quilmark - /).locator('canvas').first().boundingBox();
    await s.page.mouse.move(editor.x + editor.width - 60, editor.y + editor.height - 60);  // beside the form over it
    for (let i = 0; i < 3; i++) await s.page.mouse.wheel(0, 120);
    await s.until((snap, was) => snap.serial > was + 1, serial);
    await new Promise((r) => setTimeout(r, 200));
    await s.page.keyboard.type('al');
    assert.equal(await name.inputValue(), 'Arial');
    assert.equal(await dialog.locator('[data-field="size"]').inputValue(), '14');
    assert.ok(await name.evaluate((e) => document.activeElement === e), 'the field keeps the keyboard');
    await s.shot('typed-across-snapshots');
    await dialog.locator('button', { hasText: 'OK' }).click();
    await props(s).locator('.prow[data-prop="FontName"] .pval', { hasText: /^Arial$/ }).waitFor();
    await props(s).locator('.prow[data-prop="FontSize"] .pval', { hasText: /^14$/ }).waitFor();
  } finally {
    await s.close();
  }
});

// A frame holding an option button and a picture box, the picture box holding a label.
const nested = Buffer.from(
  [
    'VERSION 2.00',
    'Begin Form Nested ',
    '   Caption         =   "Nested"',
    '   ClientHeight    =   3000',
    '   ClientLeft      =   1080',
    '   ClientTop       =   1500',
    '   ClientWidth     =   4800',
    '   Height          =   3405',
    '   Left            =   1020',
    '   ScaleHeight     =   3000',
    '   ScaleWidth      =   4800',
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
    '         Top             =   300',
    '         Width           =   900',
    '      End',
    '      Begin PictureBox Picture1 ',
    '         Height          =   700',
    '         Left            =   1200',
    '         ScaleHeight     =   670',
    '         ScaleWidth      =   970',
    '         TabIndex        =   2',
    '         Top             =   600',
    '         Width           =   1000',
    '         Begin Label Label1 ',
    '            Caption         =   "In"',
    '            Height          =   255',
    '            Left            =   60',
    '            TabIndex        =   3',
    '            Top             =   60',
    '            Width           =   600',
    '         End',
    '      End',
    '   End',
    'End',
    '',
  ].join('\r\n'),
  'latin1',
);

test('a frame or picture box dragged takes what it holds along live; the drop keeps the nesting and their places', async () => {
  const s = await openForm('drag-container', 'Nested.frm', nested);
  try {
    await showForm(s, 'Nested');
    const at = async (name) => boxOf(s.page.locator(`.ctl[data-name="${name}"]`));
    const places = async (names) => Object.fromEntries(await Promise.all(names.map(async (n) => [n, await at(n)])));
    const all = ['Frame1', 'Option1', 'Picture1', 'Label1'];
    // Waits until, with the button still down, each control stands moved by (dx, dy) or not at all.
    const untilMoved = async (before, moving, dx, dy) => {
      const deadline = Date.now() + 5000;
      let now;
      for (;;) {
        now = await places(all);
        const ok = all.every((n) => {
          const [wx, wy] = moving.includes(n) ? [dx, dy] : [0, 0];
          return Math.abs(now[n].x - before[n].x - wx) < 0.5 && Math.abs(now[n].y - before[n].y - wy) < 0.5;
        });
        if (ok || Date.now() > deadline) break;
        await new Promise((r) => setTimeout(r, 20));
      }
      for (const n of all) {
        const [wx, wy] = moving.includes(n) ? [dx, dy] : [0, 0];
        assert.deepEqual([Math.round(now[n].x - before[n].x), Math.round(now[n].y - before[n].y)], [wx, wy], `${n} during the drag`);
      }
    };
    const drag = async (name, grip, dx, dy, moving) => {
      const before = await places(all);
      const c = before[name];
      await s.page.mouse.move(c.x + grip[0], c.y + grip[1]);
      await s.page.mouse.down();
      await s.page.mouse.move(c.x + grip[0] + dx / 2, c.y + grip[1] + dy / 2, { steps: 3 });
      await s.page.mouse.move(c.x + grip[0] + dx, c.y + grip[1] + dy, { steps: 3 });
      await untilMoved(before, moving, dx, dy);
      await s.shot(`dragging-${name}`);
      await s.page.mouse.up();
    };
    // The frame by (64, 32) pixels, (960, 480) twips: from (240, 240) to (1200, 720), all it holds with it.
    await drag('Frame1', [30, 4], 64, 32, all);
    await props(s).locator('.prow[data-prop="Left"] .pval', { hasText: /^1200$/ }).waitFor();
    await props(s).locator('.prow[data-prop="Top"] .pval', { hasText: /^720$/ }).waitFor();
    // The picture box inside it by (16, 8) pixels: its label goes along, the option button stays.
    await drag('Picture1', [50, 30], 16, 8, ['Picture1', 'Label1']);
    await props(s).locator('.prow[data-prop="Left"] .pval', { hasText: /^1440$/ }).waitFor();
    await props(s).locator('.prow[data-prop="Top"] .pval', { hasText: /^720$/ }).waitFor();
    // Once dropped, each stands where the host puts it: inside its container, at its own place there.
    const frame = await at('Frame1'), option = await at('Option1'), picture = await at('Picture1'), label = await at('Label1');
    assert.deepEqual([Math.round(option.x - frame.x), Math.round(option.y - frame.y)], [8, 20]);
    assert.deepEqual([Math.round(label.x - picture.x), Math.round(label.y - picture.y)], [4, 4]);
    await s.menu(DESIGNER, 'File', 'Save Form');
    const want = Buffer.from(
      nested
        .toString('latin1')
        .replace('      Left            =   240\r\n', '      Left            =   1200\r\n')
        .replace('      Top             =   240\r\n', '      Top             =   720\r\n')
        .replace('         Left            =   1200\r\n', '         Left            =   1440\r\n')
        .replace('         Top             =   600\r\n         Width           =   1000\r\n', '         Top             =   720\r\n         Width           =   1000\r\n'),
      'latin1',
    );
    await untilOnDisk(s, 'Nested.frm', want);
  } finally {
    await s.close();
  }
});

test("a form's window moved by its caption and sized by its frame sets the form's place and size; Save writes them", async () => {
  const s = await openForm('form-window-place', 'Layout.frm', layout);
  try {
    await showForm(s, 'Layout');
    const value = (prop, text) => props(s).locator(`.prow[data-prop="${prop}"] .pval`, { hasText: new RegExp(`^${text}$`) }).waitFor();
    const w = await s.win('Layout').boundingBox();
    // The caption by (60, 40) pixels: 900 and 600 twips.
    await s.page.mouse.move(w.x + 150, w.y + 8);
    await s.page.mouse.down();
    await s.page.mouse.move(w.x + 180, w.y + 28, { steps: 3 });
    await s.page.mouse.move(w.x + 210, w.y + 48, { steps: 3 });
    await s.page.mouse.up();
    await value('Left', '1920');
    await value('Top', '1755');
    // The bottom right corner of the frame by (30, 20) pixels: 450 and 300 twips; the button comes up
    // over the editor's script, which must not keep the drop to itself.
    await s.page.waitForFunction((x) => {
      const t = [...document.querySelectorAll('.win > .cap > .title')].find((e) => e.textContent === 'Layout');
      return t && Math.round(t.closest('.win').getBoundingClientRect().x) === x;
    }, Math.round(w.x + 60));
    const m = await s.win('Layout').boundingBox();
    await s.page.mouse.move(m.x + m.width - 2, m.y + m.height - 2);
    await s.page.mouse.down();
    await s.page.mouse.move(m.x + m.width + 13, m.y + m.height + 8, { steps: 3 });
    await s.page.mouse.move(m.x + m.width + 28, m.y + m.height + 18, { steps: 3 });
    await s.page.mouse.up();
    await value('Width', '5370');
    await value('Height', '4305');
    await s.shot('moved-and-sized');
    await s.menu(DESIGNER, 'File', 'Save Form');
    let want = layout.toString('latin1');
    for (const [prop, from, to] of [
      ['ClientHeight', 3600, 3900], ['ClientLeft', 1080, 1980], ['ClientTop', 1500, 2100], ['ClientWidth', 4800, 5250],
      ['Height', 4005, 4305], ['Left', 1020, 1920], ['ScaleHeight', 3600, 3900], ['ScaleWidth', 4800, 5250],
      ['Top', 1155, 1755], ['Width', 4920, 5370]]) {
      const line = (v) => `\r\n   ${prop.padEnd(16)}=   ${v}\r\n`;
      assert.ok(want.includes(line(from)), `${prop} in the form's header`);
      want = want.replace(line(from), line(to));
    }
    await untilOnDisk(s, 'Layout.frm', Buffer.from(want, 'latin1'));
  } finally {
    await s.close();
  }
});

test("the designer's Edit menu cuts, pastes, deletes and undoes on the current form, its items gray when there is nothing to do", async () => {
  const s = await openForm('designer-edit-menu', 'Layout.frm', layout);
  try {
    await showForm(s, 'Layout');
    const items = async () => {
      await s.win(DESIGNER).locator('.menubar > span', { hasText: 'Edit' }).click();
      await s.page.locator('.popup .item', { hasText: 'Align to Grid' }).waitFor();
      const out = await s.page.locator('.popup .item').evaluateAll((es) =>
        es.map((e) => (e.classList.contains('gray') ? '-' : '+') + e.querySelector('.text').textContent));
      await s.page.keyboard.press('Escape');
      await s.page.keyboard.press('Escape');
      return out;
    };
    // Nothing selected, nothing copied, nothing done: all gray.
    assert.deepEqual(await items(), ['-Undo', '-Cut', '-Copy', '-Paste', '-Delete', '-Align to Grid']);
    await s.page.locator('.ctl[data-name="Command1"]').click();
    await props(s).locator('.ptarget', { hasText: 'Command1' }).waitFor();
    assert.deepEqual(await items(), ['-Undo', '+Cut', '+Copy', '-Paste', '+Delete', '+Align to Grid']);
    await s.menu(DESIGNER, 'Edit', 'Cut');
    await s.page.locator('.ctl[data-name="Command1"]').waitFor({ state: 'detached' });
    assert.deepEqual(await items(), ['+Undo', '-Cut', '-Copy', '+Paste', '-Delete', '-Align to Grid']);
    await s.menu(DESIGNER, 'Edit', 'Paste');
    await s.page.locator('.ctl[data-name="Command1"]').waitFor();
    await s.menu(DESIGNER, 'Edit', 'Delete');
    await s.page.locator('.ctl[data-name="Command1"]').waitFor({ state: 'detached' });
    await s.menu(DESIGNER, 'Edit', 'Undo');
    await s.page.locator('.ctl[data-name="Command1"]').waitFor();
  } finally {
    await s.close();
  }
});

test('a double-click on the toolbox puts a control of the class\'s own size in the middle of the current form', async () => {
  const s = await openForm('toolbox-double-click', 'Layout.frm', layout);
  try {
    await showForm(s, 'Layout');
    await s.win('Toolbox').locator('.tool', { hasText: /^CommandButton$/ }).dblclick();
    await props(s).locator('.ptarget', { hasText: 'Command3  CommandButton' }).waitFor();
    // Layout's inside is 4800 by 3600 twips; a command button is 1215 by 495: its corner on the grid near the middle.
    await props(s).locator('.prow[data-prop="Left"] .pval', { hasText: /^1800$/ }).waitFor();
    await props(s).locator('.prow[data-prop="Top"] .pval', { hasText: /^1560$/ }).waitFor();
    await props(s).locator('.prow[data-prop="Width"] .pval', { hasText: /^1215$/ }).waitFor();
    assert.equal(await s.page.locator('.toolbox .tool.on').count(), 0, 'no tool is left picked');
    await s.shot('added-in-the-middle');
  } finally {
    await s.close();
  }
});
