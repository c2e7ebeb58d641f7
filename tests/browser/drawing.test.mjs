// Each control drawn as it will look on the running form: its font, its
// caption's alignment, wrapping and access key, its frame (3-D or flat), a
// transparent label, the gray look of a disabled control, a control the
// designer knows only by name kept to its rectangle. Checked on what the
// browser draws (computed styles, where the text's pixels fall), not on the tree.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { Session, closeBrowser } from './harness.mjs';

after(closeBrowser);

const lines = (a) => a.join('\r\n') + '\r\n';

// A VB6 form in Tahoma 9 bold: controls without a Font block take it.
const looks = lines([
  'VERSION 5.00',
  'Object = "{0BA686C6-F7D3-101A-993E-0000C0EF6F5C}#1.0#0"; "VMSTUFF.OCX"',
  'Begin VB.Form Looks ',
  '   BackColor       =   &H00C0FFC0&',
  '   Caption         =   "Looks"',
  '   ClientHeight    =   4500',
  '   ClientLeft      =   60',
  '   ClientTop       =   345',
  '   ClientWidth     =   6000',
  '   BeginProperty Font ',
  '      Name            =   "Tahoma"',
  '      Size            =   9',
  '      Charset         =   0',
  '      Weight          =   700',
  '      Underline       =   0   \'False',
  '      Italic          =   0   \'False',
  '      Strikethrough   =   0   \'False',
  '   EndProperty',
  '   Left            =   6000',
  '   Top             =   600',
  '   Begin VB.CommandButton Styled ',
  '      Caption         =   "&Go There"',
  '      BeginProperty Font ',
  '         Name            =   "Arial"',
  '         Size            =   10',
  '         Charset         =   0',
  '         Weight          =   700',
  '         Underline       =   -1  \'True',
  '         Italic          =   -1  \'True',
  '         Strikethrough   =   -1  \'True',
  '      EndProperty',
  '      Height          =   495',
  '      Left            =   120',
  '      TabIndex        =   0',
  '      Top             =   120',
  '      Width           =   1935',
  '   End',
  '   Begin VB.CommandButton Plain ',
  '      Caption         =   "Plain"',
  '      Enabled         =   0   \'False',
  '      Height          =   495',
  '      Left            =   2160',
  '      TabIndex        =   1',
  '      Top             =   120',
  '      Width           =   1215',
  '   End',
  '   Begin VB.Label Righty ',
  '      Alignment       =   1  \'Right Justify',
  '      Caption         =   "R"',
  '      Height          =   255',
  '      Left            =   120',
  '      TabIndex        =   2',
  '      Top             =   720',
  '      Width           =   2535',
  '   End',
  '   Begin VB.Label Middle ',
  '      Alignment       =   2  \'Center',
  '      BorderStyle     =   1  \'Fixed Single',
  '      Caption         =   "M"',
  '      Height          =   255',
  '      Left            =   120',
  '      TabIndex        =   3',
  '      Top             =   1080',
  '      Width           =   2535',
  '   End',
  '   Begin VB.Label Wrapped ',
  '      Caption         =   "one two three four five six seven eight"',
  '      Height          =   975',
  '      Left            =   3480',
  '      TabIndex        =   4',
  '      Top             =   720',
  '      Width           =   1095',
  '   End',
  '   Begin VB.Label Clear ',
  '      BackStyle       =   0  \'Transparent',
  '      Caption         =   "Clear"',
  '      Height          =   255',
  '      Left            =   120',
  '      TabIndex        =   5',
  '      Top             =   1440',
  '      Width           =   1215',
  '   End',
  '   Begin VB.Label Solid ',
  '      Caption         =   "Solid"',
  '      Height          =   255',
  '      Left            =   1440',
  '      TabIndex        =   6',
  '      Top             =   1440',
  '      Width           =   1215',
  '   End',
  '   Begin VB.TextBox Sunken ',
  '      Height          =   285',
  '      Left            =   120',
  '      TabIndex        =   7',
  '      Text            =   "sunken"',
  '      Top             =   1800',
  '      Width           =   1215',
  '   End',
  '   Begin VB.TextBox Flat ',
  '      Appearance      =   0  \'Flat',
  '      Height          =   285',
  '      Left            =   1440',
  '      TabIndex        =   8',
  '      Text            =   "flat"',
  '      Top             =   1800',
  '      Width           =   1215',
  '   End',
  '   Begin VB.TextBox Bare ',
  '      BorderStyle     =   0  \'None',
  '      Height          =   285',
  '      Left            =   2760',
  '      TabIndex        =   9',
  '      Text            =   "bare"',
  '      Top             =   1800',
  '      Width           =   1215',
  '   End',
  '   Begin VB.Label Letter ',
  '      Caption         =   "&Name:"',
  '      Height          =   255',
  '      Left            =   120',
  '      TabIndex        =   10',
  '      Top             =   2280',
  '      Width           =   1215',
  '   End',
  '   Begin VB.Label Literal ',
  '      Caption         =   "A&B"',
  '      Height          =   255',
  '      Left            =   1440',
  '      TabIndex        =   11',
  '      Top             =   2280',
  '      UseMnemonic     =   0   \'False',
  '      Width           =   1215',
  '   End',
  '   Begin VMStuff.SuperWidgetControl Widget ',
  '      Height          =   255',
  '      Left            =   120',
  '      TabIndex        =   12',
  '      Top             =   2760',
  '      Width           =   375',
  '   End',
  '   Begin VB.Label Neighbour ',
  '      Caption         =   "N"',
  '      Height          =   255',
  '      Left            =   600',
  '      TabIndex        =   13',
  '      Top             =   2760',
  '      Width           =   1215',
  '   End',
  '   Begin VB.Menu mnuFile ',
  '      Caption         =   "&File"',
  '      Begin VB.Menu mnuOpen ',
  '         Caption         =   "&Open"',
  '      End',
  '   End',
  'End',
  '',
]);

// A VB3 form: its controls keep the bold MS Sans Serif 8.25 of their class.
const old = lines([
  'VERSION 2.00',
  'Begin Form Old ',
  '   Caption         =   "Old"',
  '   ClientHeight    =   1500',
  '   ClientLeft      =   1080',
  '   ClientTop       =   1500',
  '   ClientWidth     =   3000',
  '   Height          =   1905',
  '   Left            =   1020',
  '   Top             =   6000',
  '   Width           =   3120',
  '   Begin TextBox Entry ',
  '      Height          =   285',
  '      Left            =   120',
  '      TabIndex        =   0',
  '      Text            =   "old"',
  '      Top             =   120',
  '      Width           =   1215',
  '   End',
  'End',
]);

const DESIGNER = /^Quilmark Designer \[/;

async function showForm(s, caption) {
  await s.menu(DESIGNER, 'Window', new RegExp(`\\d ${caption}$`));
  await s.page.waitForFunction((c) => window.qm.snapshot().windows[0].text === c, caption);
}

// The computed style of a control's element (or of `inner` within it).
function style(s, name, props, inner = null) {
  return s.page.locator(`.ctl[data-name="${name}"]`).evaluate(
    (e, a) => {
      const t = a.inner ? e.querySelector(a.inner) : e;
      const c = getComputedStyle(t);
      return Object.fromEntries(a.props.map((p) => [p, c.getPropertyValue(p)]));
    },
    { props, inner },
  );
}

// Where the control's text is drawn: the boxes of its text's lines, relative to the control.
function textBoxes(s, name) {
  return s.page.locator(`.ctl[data-name="${name}"]`).evaluate((e) => {
    const r = document.createRange();
    r.selectNodeContents(e);
    const b = e.getBoundingClientRect();
    return [...r.getClientRects()].map((x) => ({ left: x.left - b.left, right: b.right - x.right, top: x.top - b.top }));
  });
}

test('controls are drawn in their fonts, the form\'s where they have none, and the version\'s default', async () => {
  const s = await Session.open('drawing-fonts', { files: { 'Looks.frm': looks, 'Old.frm': old }, forms: ['Looks.frm', 'Old.frm'] });
  try {
    await showForm(s, 'Looks');
    const styled = await style(s, 'Styled', ['font-family', 'font-size', 'font-weight', 'font-style', 'text-decoration-line']);
    assert.match(styled['font-family'], /^Arial, /);
    assert.ok(Math.abs(parseFloat(styled['font-size']) - (10 * 96) / 72) < 0.01, styled['font-size']);
    assert.equal(styled['font-weight'], '700');
    assert.equal(styled['font-style'], 'italic');
    assert.equal(styled['text-decoration-line'], 'underline line-through');
    // A control without a Font block shows its form's Tahoma 9 bold, with a stated fallback face.
    const plain = await style(s, 'Plain', ['font-family', 'font-size', 'font-weight', 'font-style']);
    assert.equal(plain['font-family'], 'Tahoma, Arial, "Liberation Sans", Helvetica, sans-serif');
    assert.equal(plain['font-size'], '12px');
    assert.equal(plain['font-weight'], '700');
    assert.equal(plain['font-style'], 'normal');
    // The larger face is drawn larger: the button's text is taller than the label's.
    const h = (n) => s.page.locator(`.ctl[data-name="${n}"] .text`).evaluate((e) => e.getBoundingClientRect().height);
    assert.ok((await h('Styled')) > (await h('Plain')), 'Arial 10 taller than Tahoma 9');
    await s.shot('fonts');
    await showForm(s, 'Old');
    const entry = await style(s, 'Entry', ['font-family', 'font-size', 'font-weight']);
    assert.match(entry['font-family'], /^"MS Sans Serif", Arial, /);
    assert.equal(entry['font-size'], '11px');
    assert.equal(entry['font-weight'], '700');
    await s.shot('version-default');
  } finally {
    await s.close();
  }
});

test('label captions stand where their Alignment puts them and wrap within their width; access keys are underlined', async () => {
  const s = await Session.open('drawing-captions', { files: { 'Looks.frm': looks }, forms: ['Looks.frm'] });
  try {
    await showForm(s, 'Looks');
    const [right] = await textBoxes(s, 'Righty');
    assert.ok(right.right < 4 && right.left > 100, `right-justified: ${JSON.stringify(right)}`);
    const [middle] = await textBoxes(s, 'Middle');
    assert.ok(Math.abs(middle.left - middle.right) <= 2, `centred: ${JSON.stringify(middle)}`);
    // Eight words in 73 pixels: several lines, each starting at the left, none wider than the label.
    const wrapped = await textBoxes(s, 'Wrapped');
    const tops = new Set(wrapped.map((b) => Math.round(b.top)));
    assert.ok(tops.size >= 3, `wraps onto ${tops.size} lines`);
    const fits = await s.page.locator('.ctl[data-name="Wrapped"]').evaluate((e) => e.scrollWidth <= e.clientWidth);
    assert.ok(fits, 'no line runs past the label');
    // "&Go There": a G underlined in the button, "&Name:" an N in the label, "A&B" kept as written.
    const underlined = (n) => s.page.locator(`.ctl[data-name="${n}"] u`).evaluate((e) => [e.textContent, getComputedStyle(e).textDecorationLine]);
    assert.deepEqual(await underlined('Styled'), ['G', 'underline']);
    assert.deepEqual(await underlined('Letter'), ['N', 'underline']);
    assert.equal(await s.page.locator('.ctl[data-name="Literal"]').textContent(), 'A&B');
    assert.equal(await s.page.locator('.ctl[data-name="Literal"] u').count(), 0);
    // The form's menu bar underlines its access keys too, and so does its popup.
    const bar = s.win('Looks').locator('.menubar > span').first();
    assert.deepEqual(await bar.locator('u').evaluate((e) => [e.textContent, getComputedStyle(e).textDecorationLine]), ['F', 'underline']);
    await bar.click();
    const item = s.page.locator('.popup .item', { hasText: 'Open' }).first();
    await item.waitFor();
    assert.equal(await item.locator('u').textContent(), 'O');
    await s.shot('captions');
  } finally {
    await s.close();
  }
});

test('frames are 3-D or flat as Appearance and BorderStyle say, a transparent label shows the form, a disabled control is gray, a placeholder keeps to its rectangle', async () => {
  const s = await Session.open('drawing-frames', { files: { 'Looks.frm': looks }, forms: ['Looks.frm'] });
  try {
    await showForm(s, 'Looks');
    // The 3-D text box is sunken: dark above and at the left, light below and at the right.
    const sunken = await style(s, 'Sunken', ['border-top-color', 'border-bottom-color', 'box-shadow', 'border-top-width']);
    assert.equal(sunken['border-top-color'], 'rgb(128, 128, 128)');
    assert.equal(sunken['border-bottom-color'], 'rgb(255, 255, 255)');
    assert.notEqual(sunken['box-shadow'], 'none');
    const flat = await style(s, 'Flat', ['border-top-color', 'border-bottom-color', 'border-top-width', 'box-shadow']);
    assert.deepEqual(flat, { 'border-top-color': 'rgb(0, 0, 0)', 'border-bottom-color': 'rgb(0, 0, 0)', 'border-top-width': '1px', 'box-shadow': 'none' });
    const bare = await style(s, 'Bare', ['border-top-width', 'box-shadow']);
    assert.deepEqual(bare, { 'border-top-width': '0px', 'box-shadow': 'none' });
    // A fixed-single 3-D label is sunken; a label with no border has none.
    assert.equal((await style(s, 'Middle', ['border-top-color']))['border-top-color'], 'rgb(128, 128, 128)');
    assert.equal((await style(s, 'Righty', ['border-top-width']))['border-top-width'], '0px');
    // A transparent label lets the form's colour through; an opaque one is the button face.
    assert.equal((await style(s, 'Clear', ['background-color']))['background-color'], 'rgba(0, 0, 0, 0)');
    assert.equal((await style(s, 'Solid', ['background-color']))['background-color'], 'rgb(192, 192, 192)');
    const pixel = async (name) => {
      const b = await s.page.locator(`.ctl[data-name="${name}"]`).boundingBox();
      const png = await s.page.screenshot({ clip: { x: b.x + b.width - 3, y: b.y + b.height - 3, width: 1, height: 1 } });
      return png.toString('base64');
    };
    const formPixel = await (async () => {
      const b = await s.page.locator('.ctl[data-name="Clear"]').boundingBox();
      const png = await s.page.screenshot({ clip: { x: b.x + b.width - 3, y: b.y + b.height + 3, width: 1, height: 1 } });
      return png.toString('base64');
    })();
    assert.equal(await pixel('Clear'), formPixel, 'the transparent label shows the form under it');
    assert.notEqual(await pixel('Solid'), formPixel, 'the opaque label covers it');
    // Enabled = False: the caption is gray, embossed.
    const off = await style(s, 'Plain', ['color', 'text-shadow']);
    assert.equal(off.color, 'rgb(128, 128, 128)');
    assert.match(off['text-shadow'], /rgb\(255, 255, 255\)/);
    assert.equal((await style(s, 'Styled', ['color'])).color, 'rgb(0, 0, 0)');
    // The placeholder's long name stays inside its 25 pixels: its neighbour, 7 pixels right, shows.
    const w = await s.page.locator('.ctl[data-name="Widget"]').boundingBox();
    const at = (x, y) => s.page.evaluate((p) => { const e = document.elementFromPoint(p.x, p.y); const c = e && e.closest('.ctl'); return c ? c.dataset.name : null; }, { x, y });
    assert.equal(await at(w.x + w.width + 9, w.y + w.height / 2), 'Neighbour');
    assert.equal(await s.page.locator('.ctl[data-name="Widget"]').evaluate((e) => getComputedStyle(e).overflow), 'hidden');
    await s.shot('frames');
  } finally {
    await s.close();
  }
});

test('one menu item is highlighted at a time, the pointer\'s or the keyboard\'s; an icon\'s title stays on the desktop', async () => {
  const s = await Session.open('drawing-menus');
  try {
    const editor = s.win('Quilmark - (Untitled)');
    await editor.locator('.menubar > span', { hasText: 'Edit' }).click();
    const item = (text) => s.page.locator('.popup .item', { hasText: text }).first();
    await item('Select All').waitFor();
    const lit = () => s.page.locator('.popup .item').evaluateAll((es) =>
      es.filter((e) => getComputedStyle(e).backgroundColor === 'rgb(0, 0, 128)').map((e) => e.textContent));
    // The pointer on one item, the keyboard moves to another: only the keyboard's is lit.
    await item('Select All').hover();
    assert.deepEqual(await lit(), [await item('Select All').textContent()]);
    await s.page.keyboard.press('ArrowDown');
    const after = await lit();
    assert.equal(after.length, 1, `one lit: ${after}`);
    assert.notEqual(after[0], await item('Select All').textContent());
    // And the pointer moving again takes the highlight back.
    await item('Undo').hover();
    assert.deepEqual(await lit(), [await item('Undo').textContent()]);
    await s.shot('one-highlight');
    await s.page.keyboard.press('Escape');
    await s.page.keyboard.press('Escape');
    await s.page.locator('.popup').waitFor({ state: 'detached' });
    await editor.locator('.capbtn.min').click();
    const title = s.page.locator('.win.icon .ititle', { hasText: 'Quilmark - (Untitled)' });
    await title.waitFor();
    const t = await title.boundingBox();
    const screen = await s.page.locator('#screen').boundingBox();
    const textBottom = await title.evaluate((e) => { const r = document.createRange(); r.selectNodeContents(e); return r.getBoundingClientRect().bottom; });
    assert.ok(t.height > 8 && textBottom <= screen.y + screen.height, `title ends at ${textBottom}, desktop at ${screen.y + screen.height}`);
    await s.shot('icon-title');
  } finally {
    await s.close();
  }
});

test('an arrow move draws again only the control it moved, and what stands is what a fresh drawing shows', async () => {
  const s = await Session.open('drawing-partial', { files: { 'Looks.frm': looks }, forms: ['Looks.frm'] });
  try {
    await showForm(s, 'Looks');
    await s.page.locator('.ctl[data-name="Solid"]').click();
    await s.until((snap) => snap.windows[0].decorations.some((d) => d.name === 'Solid' && d.selected));
    // Every control's element is marked; the ones drawn again lose the mark.
    await s.page.evaluate(() => document.querySelectorAll('.ctl').forEach((e) => { e.dataset.kept = '1'; }));
    const left = await s.state(() => window.qm.snapshot().windows[0].decorations.find((d) => d.name === 'Solid').rect[0]);
    await s.page.keyboard.press('ArrowRight');
    await s.until((snap, l) => snap.windows[0].decorations.find((d) => d.name === 'Solid').rect[0] > l, left);
    await s.page.locator('.props .prow[data-prop="Left"] .pval', { hasText: /^1560$/ }).waitFor();
    const redrawn = await s.page.evaluate(() => [...document.querySelectorAll('.win .ctl')].filter((e) => !e.dataset.kept).map((e) => e.dataset.name));
    assert.deepEqual(redrawn, ['Solid']);
    const drawn = () => s.page.evaluate(() => {
      const client = [...document.querySelectorAll('.win')].find((w) => w.querySelector('.cap .title').textContent === 'Looks').querySelector(':scope > .client');
      return [...client.children].map((e) => { const c = e.cloneNode(true); delete c.dataset.kept; return c.outerHTML; }).sort();
    });
    const patched = await drawn();
    await s.page.evaluate(() => window.render());
    assert.deepEqual(await drawn(), patched);
    await s.shot('moved');
  } finally {
    await s.close();
  }
});
