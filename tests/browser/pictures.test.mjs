// The designer draws a PictureBox's picture from the form's side file.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { Session, closeBrowser } from './harness.mjs';

after(closeBrowser);

// A 2x2 24-bit bitmap of one colour (BGR order in the file), rows padded to 4 bytes.
function bitmap([r, g, b]) {
  const row = Buffer.from([b, g, r, b, g, r, 0, 0]);
  const pixels = Buffer.concat([row, row]);
  const head = Buffer.alloc(54);
  head.write('BM', 0, 'latin1');
  head.writeUInt32LE(54 + pixels.length, 2);
  head.writeUInt32LE(54, 10);
  head.writeUInt32LE(40, 14);
  head.writeInt32LE(2, 18);
  head.writeInt32LE(2, 22);
  head.writeUInt16LE(1, 26);
  head.writeUInt16LE(24, 28);
  head.writeUInt32LE(pixels.length, 34);
  return Buffer.concat([head, pixels]);
}

// A 2x2 icon of one colour: its directory, then a 32-bit bitmap of twice the
// height (the colours, then the mask, all of it shown).
function icon([r, g, b]) {
  const pixels = Buffer.from([b, g, r, 255, b, g, r, 255, b, g, r, 255, b, g, r, 255]);
  const mask = Buffer.alloc(8);
  const info = Buffer.alloc(40);
  info.writeUInt32LE(40, 0);
  info.writeInt32LE(2, 4);
  info.writeInt32LE(4, 8);
  info.writeUInt16LE(1, 12);
  info.writeUInt16LE(32, 14);
  info.writeUInt32LE(pixels.length + mask.length, 20);
  const image = Buffer.concat([info, pixels, mask]);
  const dir = Buffer.alloc(22);
  dir.writeUInt16LE(1, 2);
  dir.writeUInt16LE(1, 4);
  dir.writeUInt8(2, 6);
  dir.writeUInt8(2, 7);
  dir.writeUInt16LE(1, 10);
  dir.writeUInt16LE(32, 12);
  dir.writeUInt32LE(image.length, 14);
  dir.writeUInt32LE(22, 18);
  return Buffer.concat([dir, image]);
}

// What the browser made of a picture: its size and the colour of a pixel.
async function decoded(img) {
  return img.evaluate(async (e) => {
    await e.decode();
    const c = document.createElement('canvas');
    c.width = e.naturalWidth;
    c.height = e.naturalHeight;
    const g = c.getContext('2d');
    g.drawImage(e, 0, 0);
    return { w: e.naturalWidth, h: e.naturalHeight, rgb: Array.from(g.getImageData(1, 1, 1, 1).data.slice(0, 3)) };
  });
}

function blob(bytes) {
  const len = Buffer.alloc(4);
  len.writeUInt32LE(bytes.length, 0);
  return Buffer.concat([len, bytes]);
}

const form = [
  'VERSION 5.00',
  'Begin VB.Form Pics ',
  '   Caption         =   "Picture Form"',
  '   ClientHeight    =   1500',
  '   ClientWidth     =   3000',
  '   Left            =   9000',
  '   Top             =   1500',
  '   Begin VB.PictureBox Red ',
  '      Height          =   600',
  '      Left            =   150',
  '      Picture         =   "Pics.frx":0000',
  '      Top             =   150',
  '      Width           =   600',
  '   End',
  '   Begin VB.PictureBox Plain ',
  '      Height          =   600',
  '      Left            =   1500',
  '      Top             =   150',
  '      Width           =   600',
  '   End',
  'End',
  '',
].join('\r\n');

test("a picture box shows its bitmap from the side file, and one without a picture shows none", async () => {
  const files = { 'Pics.frm': form, 'Pics.frx': blob(bitmap([255, 0, 0])) };
  const s = await Session.open('pictures', { files, forms: ['Pics.frm'] });
  try {
    const win = s.win('Picture Form');
    const img = win.locator('.ctl[data-name="Red"] img.picture');
    await img.waitFor();
    // Decoded by the browser: its size, and its colour drawn on a canvas.
    assert.deepEqual(await decoded(img), { w: 2, h: 2, rgb: [255, 0, 0] });
    assert.equal(await win.locator('.ctl[data-name="Plain"] img').count(), 0);
    await s.shot('picture');
    assert.deepEqual(s.pageErrors, []);
  } finally {
    await s.close();
  }
});

test("a form shows its own Icon from the side file in its control-menu box and when minimized", async () => {
  const bmp = blob(bitmap([255, 0, 0]));
  const withIcon = form.replace('   Caption         =   "Picture Form"\r\n',
    `   Caption         =   "Picture Form"\r\n   Icon            =   "Pics.frx":${bmp.length.toString(16).toUpperCase().padStart(4, '0')}\r\n`);
  assert.notEqual(withIcon, form);
  const files = { 'Pics.frm': withIcon, 'Pics.frx': Buffer.concat([bmp, blob(icon([0, 0, 255]))]) };
  const s = await Session.open('form-icon', { files, forms: ['Pics.frm'] });
  try {
    const win = s.win('Picture Form');
    // The icon stands in the control-menu box of the form's caption too.
    const boxImg = win.locator('> .cap > .sysbox img.picture');
    await boxImg.waitFor();
    assert.deepEqual(await decoded(boxImg), { w: 2, h: 2, rgb: [0, 0, 255] });
    const bb = await boxImg.evaluate((e) => { const r = e.getBoundingClientRect(); return { width: r.width, height: r.height }; });
    assert.deepEqual([bb.width, bb.height], [16, 16]);
    // The designer's tool windows stay over the forms, the Project window over this
    // one's caption buttons: it is minimized from its control menu.
    await win.locator('> .cap > .title').click();
    await win.locator('> .cap > .sysbox').click();
    await s.page.locator('.popup .item', { hasText: 'Minimize' }).click();
    const img = s.page.locator('.win.icon .pic img.picture');
    await img.waitFor();
    assert.deepEqual(await decoded(img), { w: 2, h: 2, rgb: [0, 0, 255] });
    await s.shot('form-icon');
    // One picture, the form's own, and no other.
    assert.equal(await s.page.locator('.win.icon .pic img').count(), 1);
    assert.deepEqual(s.pageErrors, []);
  } finally {
    await s.close();
  }
});

// A placeable metafile of 1440 units to the inch, 96 by 48 pixels: a filled
// blue rectangle over its left half and a line across, then its end.
function metafile() {
  const records = [];
  const rec = (fn, params) => {
    const b = Buffer.alloc(6 + 2 * params.length);
    b.writeUInt32LE(3 + params.length, 0);
    b.writeUInt16LE(fn, 4);
    params.forEach((p, i) => b.writeInt16LE(p, 6 + 2 * i));
    records.push(b);
  };
  rec(0x02FC, [0, 0, 0xFF, 0]);  // a brush of colour 0x00FF0000 (blue)
  rec(0x012D, [0]);
  rec(0x02FA, [5, 0, 0, 0, 0]);  // no pen
  rec(0x012D, [1]);
  rec(0x041B, [720, 720, 0, 0]);  // Rectangle(0, 0, 720, 720)
  rec(0x0000, []);
  const body = Buffer.concat(records);
  const head = Buffer.alloc(22 + 18);
  head.writeUInt32LE(0x9AC6CDD7, 0);
  head.writeInt16LE(1440, 10);
  head.writeInt16LE(720, 12);
  head.writeUInt16LE(1440, 14);
  head.writeUInt16LE(1, 22);
  head.writeUInt16LE(9, 24);
  head.writeUInt16LE(0x0300, 26);
  head.writeUInt32LE((18 + body.length) / 2, 28);
  head.writeUInt16LE(2, 32);
  return Buffer.concat([head, body]);
}

test("a metafile picture is drawn at its size, and one that cannot be read is a frame with a note", async () => {
  const good = blob(metafile());
  const broken = blob(metafile().subarray(0, 22));
  const at = (n) => n.toString(16).toUpperCase().padStart(4, '0');
  const pics = form.replace('      Left            =   1500\r\n', `      Left            =   1500\r\n      Picture         =   "Pics.frx":${at(good.length)}\r\n`);
  assert.notEqual(pics, form);
  const files = { 'Pics.frm': pics, 'Pics.frx': Buffer.concat([good, broken]) };
  const s = await Session.open('metafiles', { files, forms: ['Pics.frm'] });
  try {
    const win = s.win('Picture Form');
    const drawn = win.locator('.ctl[data-name="Red"] img.picture');
    await drawn.waitFor();
    assert.match(await drawn.getAttribute('src'), /^data:image\/svg\+xml;base64,/);
    // Its left half is the rectangle's blue.
    assert.deepEqual(await decoded(drawn), { w: 96, h: 48, rgb: [0, 0, 255] });
    const note = win.locator('.ctl[data-name="Plain"] img.picture');
    const svg = Buffer.from((await note.getAttribute('src')).split(',')[1], 'base64').toString();
    assert.match(svg, /\(metafile\)/);
    // At the size its header gives, as the drawn one.
    const { w, h } = await decoded(note);
    assert.deepEqual([w, h], [96, 48]);
    await s.shot('metafiles');
    assert.deepEqual(s.pageErrors, []);
  } finally {
    await s.close();
  }
});
