// The page draws a newer tree by changing only what changed: a key typed in a
// long script redraws the rows it changed in the editor's canvas, windows the
// tree did not change keep their elements, windows opened and closed come and
// go, and a page that lost the tree it had asks for the whole one. Whatever
// path a tree took, the page must show exactly what drawing it afresh shows.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { Session, closeBrowser } from './harness.mjs';

after(closeBrowser);

const EDITOR = /^Quilmark - /;

// What the page shows, as text: every window's elements and every canvas's pixels.
async function drawing(s) {
  return s.page.evaluate(() => [...document.querySelectorAll('#screen > .win:not(.helpwin)')]
    .map((w) => w.outerHTML + [...w.querySelectorAll('canvas')].map((c) => c.toDataURL()).join(',')).join('\n'));
}

// The page's drawing now, and its drawing of the same tree from nothing;
// first, the tree the page holds must be the one its text reads as whole.
async function drawnAndFresh(s) {
  const [held, read] = await s.page.evaluate(() => [JSON.stringify(snap.windows),
    JSON.stringify(JSON.parse('{"type":"snapshot"' + treeText).windows)]);
  assert.equal(held, read, 'the tree held is the tree its text reads');
  const drawn = await drawing(s);
  await s.page.evaluate(() => render());
  return [drawn, await drawing(s)];
}

// Marks the editor's canvas and the properties window, to tell whether a
// later drawing kept them or made new ones.
async function mark(s) {
  await s.page.evaluate(() => {
    document.querySelector('canvas.edit').qmMark = 'edit';
    document.querySelector('.win[data-class="QuilmarkProperties"]').qmMark = 'props';
  });
}

async function marksKept(s) {
  return s.page.evaluate(() => [document.querySelector('canvas.edit').qmMark,
    document.querySelector('.win[data-class="QuilmarkProperties"]').qmMark]);
}

function script(lines) {
  return Array.from({ length: lines }, (_, i) => `Form1!Command1.Left = Form1!Command1.Left + ${i % 97} ' step ${i}`).join('\n');
}

async function paste(s, text) {
  await s.page.evaluate((t) => navigator.clipboard.writeText(t), text);
  await s.page.keyboard.press('Control+v');
  await s.page.waitForFunction((n) => window.qm.editText().length >= n, text.length, { timeout: 30000 });
}

test('keys typed in the middle of a long script redraw in place what a fresh drawing shows', async () => {
  const s = await Session.open('delta-middle');
  try {
    await paste(s, script(400));
    // The caret to line 200 of 400, in the middle of the editor's rows.
    await s.menu(EDITOR, 'Edit', 'Go To Line');
    await s.win('Go To Line').waitFor();
    await s.page.keyboard.type('200');
    await s.page.keyboard.press('Enter');
    await s.win('Go To Line').waitFor({ state: 'detached' });
    await s.page.keyboard.press('End');
    const before = await s.editorText();
    await mark(s);
    const edits = [
      // keys, and what the line ends in after them
      { keys: ['x', 'y', 'z'], end: "' step 199xyz" },
      { keys: ['Backspace'], end: "' step 199xy" },
      { keys: ['Shift+Home', 'Delete'], end: null },  // a selection drawn, then the line emptied
      { keys: ['Enter', 'a'], end: 'a' },             // the rows below move down one
    ];
    for (const e of edits) {
      // Each step changes the text: its tree is the first whose text differs from the step's start.
      const start = await s.editorText();
      for (const k of e.keys) await s.page.keyboard.press(k);
      await s.page.waitForFunction(([n, end]) => {
        const t = window.qm.editText();
        return t !== n && (end === null || t.split('\r\n').some((l) => l.endsWith(end)));
      }, [start, e.end]);
      const [drawn, fresh] = await drawnAndFresh(s);
      assert.equal(drawn, fresh, `after ${e.keys.join(' ')}: drawn as a fresh drawing of the tree`);
      await mark(s);
      await s.page.keyboard.press('End');
    }
    // Neither the editor's canvas nor the window the keys did not touch was made again.
    await mark(s);
    await s.page.keyboard.type('qq');
    await s.page.waitForFunction(() => window.qm.editText().includes('aqq'));
    assert.deepEqual(await marksKept(s), ['edit', 'props']);
    assert.deepEqual(s.pageErrors, []);
  } finally {
    await s.close();
  }
});

// The editor's state in the page's tree: where it is scrolled, the caret and the selection.
async function editState(s) {
  return s.page.evaluate(() => {
    const find = (ws) => { for (const w of ws) { if (w.class.toLowerCase() === 'edit' && (w.style & 4)) return w; const c = find(w.children); if (c) return c; } return null; };
    const e = find(window.qm.snapshot().windows);
    return { scrollX: e.scrollX, line: e.firstVisibleLine, caret: e.caret, selStart: e.selStart, selEnd: e.selEnd, text: e.text.length };
  });
}

test('an editor scrolled to the side, up or down keeps its canvas and shows what a fresh drawing shows', async () => {
  const s = await Session.open('delta-scroll');
  try {
    await paste(s, script(400));
    await s.menu(EDITOR, 'Edit', 'Go To Line');
    await s.win('Go To Line').waitFor();
    await s.page.keyboard.type('200');
    await s.page.keyboard.press('Enter');
    await s.win('Go To Line').waitFor({ state: 'detached' });
    const canvas = await s.page.locator('canvas.edit').boundingBox();
    // Every key of a step, and every turn of the wheel, moves the caret, the
    // selection or the view, or changes the text: each is waited for until its
    // tree has come, so the step's state is its last input's.
    const untilChanged = (was) => s.page.waitForFunction((b) => {
      const find = (ws) => { for (const w of ws) { if (w.class.toLowerCase() === 'edit' && (w.style & 4)) return w; const c = find(w.children); if (c) return c; } return null; };
      const e = find(window.qm.snapshot().windows);
      return e.scrollX !== b.scrollX || e.firstVisibleLine !== b.line || e.caret !== b.caret || e.selStart !== b.selStart ||
        e.selEnd !== b.selEnd || e.text.length !== b.text;
    }, was);
    const wheel = (dy) => async () => {
      await s.page.mouse.move(canvas.x + 60, canvas.y + 60);
      const was = await editState(s);
      await s.page.mouse.wheel(0, dy);
      await untilChanged(was);
    };
    const keys = (...k) => async () => {
      for (const key of k) {
        const was = await editState(s);
        await s.page.keyboard.press(key);
        await untilChanged(was);
      }
    };
    const steps = [
      // what is done, and what it scrolls
      { what: 'End: to the line\'s end, past the right edge', run: keys('End'), scrolls: 'side' },
      { what: 'keys typed past the right edge', run: keys('x', 'y', 'z'), scrolls: 'side' },
      { what: 'a selection made to the left', run: keys('Shift+ArrowLeft', 'Shift+ArrowLeft', 'Shift+ArrowLeft', 'Shift+ArrowLeft') },
      { what: 'Home: back to the left edge', run: keys('Home'), scrolls: 'side' },
      { what: 'a selection over several lines', run: keys('Shift+ArrowDown', 'Shift+ArrowDown', 'Shift+End') },
      { what: 'Page Down', run: keys('PageDown'), scrolls: 'down' },
      { what: 'the wheel, up three lines', run: wheel(-120), scrolls: 'up' },
      { what: 'the wheel, down a line', run: wheel(40), scrolls: 'down' },
      { what: 'Enter and a key on the last line', run: keys('Control+End', 'Enter', 'a'), scrolls: 'down' },
      { what: 'up past the first line shown', run: keys('Control+Home', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowUp', 'ArrowUp', 'ArrowUp', 'Control+End', 'PageUp', 'PageUp') },
    ];
    await mark(s);
    let moved = 0;
    for (const step of steps) {
      const before = await editState(s);
      await step.run();
      const after = await editState(s);
      if (step.scrolls === 'side') assert.notEqual(after.scrollX, before.scrollX, `${step.what}: scrolled to the side`);
      if (step.scrolls === 'down') assert.ok(after.line > before.line, `${step.what}: scrolled down`);
      if (step.scrolls === 'up') assert.ok(after.line < before.line, `${step.what}: scrolled up`);
      if (await s.page.evaluate(() => document.querySelector('canvas.edit').qmMark === 'edit')) moved += 1;
      const [drawn, fresh] = await drawnAndFresh(s);
      assert.equal(drawn, fresh, `${step.what}: drawn as a fresh drawing of the tree`);
      await mark(s);
    }
    // The scrolled canvas was the one the page had, every time.
    assert.equal(moved, steps.length);
    assert.deepEqual(s.pageErrors, []);
  } finally {
    await s.close();
  }
});

test('a box that opens and closes between keys comes and goes, and the editor is drawn as fresh after it', async () => {
  const s = await Session.open('delta-box');
  try {
    await s.typeScript('MsgBox "Between keys"\n\' after');
    await s.page.keyboard.press('F5');
    const box = s.win('Quilmark');
    await box.waitFor();
    let [drawn, fresh] = await drawnAndFresh(s);
    assert.equal(drawn, fresh, 'the box drawn over the desktop');
    await s.page.keyboard.press('Enter');
    await box.waitFor({ state: 'detached' });
    await s.page.keyboard.press('Control+End');
    await s.page.keyboard.type(' done');
    await s.page.waitForFunction(() => window.qm.editText().endsWith("' after done"));
    [drawn, fresh] = await drawnAndFresh(s);
    assert.equal(drawn, fresh, 'the desktop after the box');
    assert.equal(await s.page.locator('#screen > .win', { has: s.page.locator('> .cap > .title', { hasText: /^Quilmark$/ }) }).count(), 0);
    // The windows stay in the tree's order, topmost first.
    const order = await s.page.evaluate(() => [...document.querySelectorAll('#screen > .win:not(.helpwin)')].map((e) => Number(e.dataset.hwnd)));
    const tree = await s.state(() => window.qm.snapshot().windows.filter((w) => w.visible).map((w) => w.hwnd));
    assert.deepEqual(order, tree);
    assert.deepEqual(s.pageErrors, []);
  } finally {
    await s.close();
  }
});

test('a page that lost its tree, or cannot read what the steps make of it, asks for it whole once and goes on', async () => {
  const cases = [
    // how the page's tree is lost
    { what: 'another base', lose: () => { snap.serial = -1; } },
    { what: 'a tree the steps do not fit', lose: () => { treeText = treeText.slice(0, 20); } },
    { what: 'a tree that reads as no JSON', lose: () => { treeText = treeText.replace('"windows":[', '"windows":[[['); } },
  ];
  const s = await Session.open('delta-resync');
  try {
    await s.page.evaluate(() => {
      // Counts the page's requests for the whole tree.
      const sendOne = window.send;
      window.resyncs = 0;
      window.send = (o) => { if (o.type === 'resync') window.resyncs += 1; sendOne(o); };
    });
    let typed = '';
    for (const [i, c] of cases.entries()) {
      await s.page.evaluate(c.lose);
      typed += 'k';
      await s.page.keyboard.type('k');
      await s.page.waitForFunction((t) => window.qm.editText().endsWith(t), typed);
      assert.equal(await s.page.evaluate(() => window.resyncs), i + 1, `${c.what}: asked once`);
      const [drawn, fresh] = await drawnAndFresh(s);
      assert.equal(drawn, fresh, `${c.what}: drawn from the whole tree`);
      // Steps from the whole tree work again.
      typed += 'j';
      await s.page.keyboard.type('j');
      await s.page.waitForFunction((t) => window.qm.editText().endsWith(t), typed);
      assert.equal(await s.page.evaluate(() => window.resyncs), i + 1, `${c.what}: no more asked`);
    }
    assert.deepEqual(s.pageErrors, []);
  } finally {
    await s.close();
  }
});
