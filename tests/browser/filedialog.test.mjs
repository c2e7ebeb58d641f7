// The Open dialog on the page as the era's common dialog: the folder's files
// of the selected type, the Directories list entered by a double-click, the
// List Files of Type list opened by a click, a file picked from the list, and
// the wheel over a list moving its rows.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { Session, closeBrowser, workFolder } from './harness.mjs';

after(closeBrowser);

const EDITOR = /^Quilmark - /;

// The rows of the dialog's list box with the control id, as the page draws them.
function rowsOf(s, id) {
  return s.page.evaluate((want) => {
    const find = (ws) => {
      for (const w of ws) {
        if (w.id === want && (w.class === 'listbox' || w.class === 'combobox')) return w;
        const c = find(w.children || []);
        if (c) return c;
      }
      return null;
    };
    const w = find(window.qm.snapshot().windows);
    return w ? w.items : null;
  }, id);
}

function folderShown(snap) {
  const find = (ws) => {
    for (const w of ws) {
      if (w.id === 1088 && w.class === 'static') return w.text;
      const t = find(w.children || []);
      if (t !== null) return t;
    }
    return null;
  };
  return find(snap.windows);
}

test('File > Open lists the folder; a double-clicked folder is entered and a .qmk picked from its list opens', async () => {
  const dir = workFolder('file-dialog', { 'top.qmk': "' top" });
  fs.mkdirSync(path.join(dir, 'scripts'));
  fs.writeFileSync(path.join(dir, 'scripts', 'hello.qmk'), "' hello\r\nBeep");
  fs.writeFileSync(path.join(dir, 'scripts', 'readme.txt'), 'not a script');
  const s = await Session.open('file-dialog', { dir });
  try {
    await s.menu(EDITOR, 'File', 'Open');
    const open = s.win('Open');
    await open.locator('.listbox .row', { hasText: 'top.qmk' }).waitFor();
    const lists = open.locator('.child.listbox');
    assert.equal(await lists.count(), 2);
    assert.equal(await open.locator('.child.combobox').count(), 2);
    await s.shot('open');
    // The drawing: the folder's own row in the Directories list is highlighted.
    const own = lists.nth(1).locator('.row.sel');
    assert.equal((await own.textContent()).trim(), path.basename(dir));
    assert.equal(await own.evaluate((e) => getComputedStyle(e).backgroundColor), 'rgb(0, 0, 128)');
    assert.equal(await own.evaluate((e) => getComputedStyle(e).color), 'rgb(255, 255, 255)');

    await lists.nth(1).locator('.row', { hasText: /^\s*scripts$/ }).dblclick();
    await s.until((snap, want) => folderShown(snap) === want, path.join(dir, 'scripts'));
    await open.locator('.listbox .row', { hasText: 'hello.qmk' }).waitFor();
    assert.deepEqual(await rowsOf(s, 1120), ['hello.qmk'], 'the .txt file is not of the type shown');
    await s.shot('in-scripts');

    // The list of types opens below its box; All Files shows the other file too.
    const types = open.locator('.child.combobox').first();
    assert.equal((await types.locator('.cur').textContent()), 'Quilmark Files (*.QMK)');
    await types.click();
    const dropped = open.locator('.child.combolist');
    await dropped.waitFor();
    await s.shot('types-open');
    assert.equal(await dropped.locator('.row').count(), 2);
    await dropped.locator('.row', { hasText: 'All Files (*.*)' }).click();
    await open.locator('.listbox .row', { hasText: 'readme.txt' }).waitFor();
    assert.deepEqual(await rowsOf(s, 1120), ['hello.qmk', 'readme.txt']);
    assert.equal(await dropped.count(), 0, 'the list closes once a row is chosen');
    await s.shot('all-files');

    await lists.first().locator('.row', { hasText: 'hello.qmk' }).click();
    await lists.first().locator('.row.sel', { hasText: 'hello.qmk' }).waitFor();
    await s.shot('file-picked');
    await s.button('Open', 'OK').click();
    await s.win('Quilmark - hello.qmk').waitFor();
    await s.page.waitForFunction(() => window.qm.editText() === "' hello\r\nBeep");
    await s.shot('opened');
  } finally {
    await s.close();
  }
});

// The top row a list box shows, as the snapshot says.
function topOf(s, id) {
  return s.page.evaluate((want) => {
    const find = (ws) => {
      for (const w of ws) {
        if (w.id === want && w.class === 'listbox') return w;
        const c = find(w.children || []);
        if (c) return c;
      }
      return null;
    };
    const w = find(window.qm.snapshot().windows);
    return w ? w.topItem || 0 : null;
  }, id);
}

test('the wheel over the files list moves its rows, down and back up, and picks nothing', async () => {
  const files = {};
  for (let i = 0; i < 30; i++) files[`f${String(i).padStart(2, '0')}.qmk`] = "' x";
  const dir = workFolder('file-dialog-wheel', files);
  const s = await Session.open('file-dialog-wheel', { dir });
  try {
    await s.menu(EDITOR, 'File', 'Open');
    const open = s.win('Open');
    await open.locator('.listbox .row', { hasText: 'f00.qmk' }).waitFor();
    const list = open.locator('.child.listbox').first();
    const id = await s.page.evaluate(() => {
      const find = (ws) => {
        for (const w of ws) {
          if (w.class === 'listbox' && (w.items || []).includes('f00.qmk')) return w.id;
          const c = find(w.children || []);
          if (c !== null) return c;
        }
        return null;
      };
      return find(window.qm.snapshot().windows);
    });
    assert.notEqual(id, null);
    assert.equal(await topOf(s, id), 0);
    await list.hover();
    await s.page.mouse.wheel(0, 120);
    await open.locator('.listbox .row', { hasText: 'f00.qmk' }).waitFor({ state: 'detached' });
    const down = await topOf(s, id);
    assert.ok(down >= 3, `three rows down, not ${down}`);
    await s.page.mouse.wheel(0, -400);
    await open.locator('.listbox .row', { hasText: 'f00.qmk' }).waitFor();
    assert.equal(await topOf(s, id), 0);
    assert.equal(await list.locator('.row.sel').count(), 0, 'the wheel picks no row');
  } finally {
    await s.close();
  }
});
