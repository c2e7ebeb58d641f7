// The editor on the page as a new user meets it: typing, running, answering
// the boxes a script shows, taking a run back, Go To Line and the stop keys.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { Session, closeBrowser } from './harness.mjs';

after(closeBrowser);

const EDITOR = /^Quilmark - /;

// The left edge of a designer's control as the page draws it.
async function controlLeft(s, name) {
  return s.page.locator(`.ctl[data-name="${name}"]`).first().evaluate((e) => parseFloat(e.style.left));
}

async function dialog(s, title) {
  const w = s.win(title);
  await w.waitFor();
  return w;
}

async function gone(s, title) {
  await s.win(title).waitFor({ state: 'detached' });
}

test('typing a script and F5 moves the control on the page; Undo and Redo Script take it back and forth', async () => {
  const s = await Session.open('run-and-undo');
  try {
    const before = await controlLeft(s, 'Command1');
    await s.typeScript('Form1!Command1.Left = Form1!Command1.Left + 600');
    await s.shot('typed');
    await s.page.keyboard.press('F5');
    await s.page.waitForFunction((b) => {
      const e = document.querySelector('.ctl[data-name="Command1"]');
      return e && parseFloat(e.style.left) > b;
    }, before);
    const moved = await controlLeft(s, 'Command1');
    assert.equal(Math.round(moved - before), 40, '600 twips are 40 pixels');
    await s.shot('moved');

    await s.menu(EDITOR, 'File', 'Undo Script');
    await s.page.waitForFunction((b) => parseFloat(document.querySelector('.ctl[data-name="Command1"]').style.left) === b, before);
    await s.shot('undone');
    await s.menu(EDITOR, 'File', 'Redo Script');
    await s.page.waitForFunction((m) => parseFloat(document.querySelector('.ctl[data-name="Command1"]').style.left) === m, moved);
    await s.shot('redone');
    assert.deepEqual(s.pageErrors, []);
  } finally {
    await s.close();
  }
});

test('a message box is answered by a click and by a key, and the script sees which button', async () => {
  const s = await Session.open('msgbox');
  try {
    await s.typeScript('Form1.Caption = MsgBox("Keep going?", 4, "Ask")');
    await s.page.keyboard.press('F5');
    let box = await dialog(s, 'Ask');
    await s.shot('box');
    await box.locator('.child', { hasText: 'Keep going?' }).waitFor();
    await s.button('Ask', 'No').click();
    await gone(s, 'Ask');
    await s.win('7').waitFor();  // the form's caption is the answer: 7 is No
    await s.shot('answered-by-click');

    await s.page.keyboard.press('F5');
    box = await dialog(s, 'Ask');
    await s.page.keyboard.press('y');  // the mnemonic-less Yes: Y picks it as on the desktop
    await gone(s, 'Ask');
    await s.win('6').waitFor();
    await s.shot('answered-by-key');

    await s.page.keyboard.press('F5');
    await dialog(s, 'Ask');
    await s.page.keyboard.press('Enter');  // the default button is the first
    await gone(s, 'Ask');
    await s.win('6').waitFor();
  } finally {
    await s.close();
  }
});

test('an input box takes typed text and the script uses it', async () => {
  const s = await Session.open('inputbox');
  try {
    await s.typeScript('Form1!Command1.Caption = InputBox("New caption:", "Rename", "OK")');
    await s.page.keyboard.press('F5');
    await dialog(s, 'Rename');
    await s.shot('asked');
    await s.page.keyboard.press('Control+a');  // whatever the box's field holds is replaced
    await s.page.keyboard.press('End');
    for (let i = 0; i < 2; i++) await s.page.keyboard.press('Backspace');
    await s.page.keyboard.type('Send order');
    await s.shot('typed');
    await s.button('Rename', 'OK').click();
    await gone(s, 'Rename');
    await s.page.locator('.ctl[data-name="Command1"]', { hasText: 'Send order' }).waitFor();
    await s.shot('renamed');
  } finally {
    await s.close();
  }
});

test('Go To Line puts the caret at the start of the line asked for', async () => {
  const s = await Session.open('goto-line');
  try {
    await s.typeScript("' one\n' two\n' three\n' four");
    await s.menu(EDITOR, 'Edit', 'Go To Line');
    await dialog(s, 'Go To Line');
    await s.shot('dialog');
    const label = s.win('Go To Line').locator('.child', { hasText: 'Line Number:' });
    await label.waitFor();
    // The label is not cut short by its own box.
    const fits = await label.evaluate((e) => {
      const r = document.createRange();
      r.selectNodeContents(e);
      return r.getBoundingClientRect().width <= e.getBoundingClientRect().width + 1;
    });
    assert.ok(fits, '"Line Number:" fits its box');
    await s.page.keyboard.type('3');
    await s.page.keyboard.press('Enter');
    await gone(s, 'Go To Line');
    const text = await s.editorText();
    const third = text.indexOf("' three");
    await s.until((snap, at) => {
      const f = (ws) => ws.flatMap((w) => [w, ...f(w.children)]);
      const edit = f(snap.windows).find((w) => w.class.toLowerCase() === 'edit' && (w.style & 4));
      return edit && edit.caret === at && edit.selStart === at && edit.selEnd === at;
    }, third);
    await s.shot('caret-on-line-3');
  } finally {
    await s.close();
  }
});

test('a loop is stopped by holding Ctrl and Shift, and the page shows the run while it goes on', async () => {
  const s = await Session.open('stop-loop');
  try {
    await s.typeScript('Dim i As Variant\nDo While i >= 0\ni = i + 1\nIf i Mod 200000 = 1 Then Form1.Caption = i\nLoop');
    await s.page.keyboard.press('F5');
    await s.page.locator('#state', { hasText: 'Running' }).waitFor();
    // The form's caption counts up before the user's eyes.
    await s.until((snap) => snap.windows.some((w) => w.class === 'ThunderForm' && /^\d+$/.test(w.text)));
    const first = await s.state(() => window.qm.snapshot().windows.find((w) => w.class === 'ThunderForm' && /^\d+$/.test(w.text)).text);
    await s.until((snap, f) => snap.windows.some((w) => w.class === 'ThunderForm' && /^\d+$/.test(w.text) && Number(w.text) > Number(f)), first);
    await s.shot('running');
    await s.page.keyboard.down('Control');
    await s.page.keyboard.down('Shift');
    await s.page.locator('#state', { hasText: 'Running' }).waitFor({ state: 'detached' }).catch(() => {});
    await s.page.waitForFunction(() => !/Running/.test(document.getElementById('state').textContent));
    await s.page.keyboard.up('Shift');
    await s.page.keyboard.up('Control');
    await s.shot('stopped');
    // The editor takes keys again.
    await s.page.keyboard.press('End');
    await s.page.keyboard.type(" ' done");
    await s.page.waitForFunction(() => window.qm.editText().endsWith("Loop ' done"));
  } finally {
    await s.close();
  }
});

test('a page of another origin is refused: neither the page nor its socket opens', async () => {
  const s = await Session.open('foreign-origin');
  try {
    const u = new URL(s.url);
    const status = await new Promise((resolve, reject) => {
      const req = http.get({ host: '127.0.0.1', port: u.port, path: u.pathname + u.search, headers: { Origin: 'http://evil.example' } },
        (res) => { res.resume(); resolve(res.statusCode); });
      req.on('error', reject);
    });
    assert.equal(status, 403);
    // A real page elsewhere tries the socket with the right token: the browser
    // sends its own Origin, and the server turns it away.
    const other = await s.context.newPage();
    await other.route('http://evil.example/', (route) => route.fulfill({ contentType: 'text/html', body: '<p>elsewhere</p>' }));
    await other.goto('http://evil.example/');
    const outcome = await other.evaluate((wsUrl) => new Promise((resolve) => {
      const ws = new WebSocket(wsUrl);
      ws.onopen = () => resolve('open');
      ws.onerror = () => resolve('refused');
    }), `ws://127.0.0.1:${u.port}/ws${u.search}`);
    assert.equal(outcome, 'refused');
    await other.close();
    // Our own page is still connected.
    await s.page.locator('#state', { hasText: 'connected' }).waitFor();
  } finally {
    await s.close();
  }
});

// The script's edit control as the page last drew it.
async function editState(s) {
  return s.state(() => {
    const f = (ws) => ws.flatMap((w) => [w, ...f(w.children)]);
    return f(window.qm.snapshot().windows).find((w) => w.class.toLowerCase() === 'edit' && (w.style & 4));
  });
}

async function untilEdit(s, src) {
  return s.until((snap, code) => {
    const f = (ws) => ws.flatMap((w) => [w, ...f(w.children)]);
    const e = f(snap.windows).find((w) => w.class.toLowerCase() === 'edit' && (w.style & 4));
    return e !== undefined && new Function('e', `return ${code};`)(e);
  }, src);
}

test("the wheel and the scroll bar's arrows and track scroll the script", async () => {
  const s = await Session.open('scrolling');
  try {
    const text = Array.from({ length: 80 }, (_, i) => `' line ${i + 1}`).join('\n');
    await s.page.evaluate((t) => navigator.clipboard.writeText(t), text);
    await s.page.keyboard.press('Control+v');
    await s.page.waitForFunction(() => window.qm.editText().endsWith("' line 80"));
    await s.page.keyboard.press('Control+Home');
    await untilEdit(s, 'e.firstVisibleLine === 0 && e.caret === 0');
    const canvas = s.win(EDITOR).locator('canvas').first();
    const box = await canvas.boundingBox();
    await s.page.mouse.move(box.x + 50, box.y + 50);
    await s.page.mouse.wheel(0, 120);
    await untilEdit(s, 'e.firstVisibleLine === 3');
    await s.shot('wheel');
    const edit = await editState(s);
    const barH = edit.rect[3] - edit.rect[1] - ((edit.style & 0x00100000) ? 16 : 0);
    // The bar's bottom arrow: one line.
    await s.page.mouse.click(box.x + box.width - 8, box.y + barH - 8);
    await untilEdit(s, 'e.firstVisibleLine === 4');
    // The top arrow: one line back.
    await s.page.mouse.click(box.x + box.width - 8, box.y + 8);
    await untilEdit(s, 'e.firstVisibleLine === 3');
    // The track below the thumb: a page.
    await s.page.mouse.click(box.x + box.width - 8, box.y + barH - 40);
    await untilEdit(s, 'e.firstVisibleLine > 10');
    await s.shot('paged');
    // The caret did not move: the clicks were on the bar, not in the text.
    assert.equal((await editState(s)).caret, 0);
  } finally {
    await s.close();
  }
});

test('a tab is drawn out to its tab stop, and a click after it lands on the character drawn there', async () => {
  const s = await Session.open('tab-stops');
  try {
    await s.page.evaluate(() => navigator.clipboard.writeText('a\tb'));
    await s.page.keyboard.press('Control+v');
    await s.page.waitForFunction(() => window.qm.editText() === 'a\tb');
    const edit = await editState(s);
    assert.ok(edit.tabStops && edit.tabStops[0] > 8, 'the control tells its tab stops');
    const box = await s.win(EDITOR).locator('canvas').first().boundingBox();
    // The frame of the edit control is one pixel; 'b' starts at the first stop.
    await s.page.mouse.click(box.x + 1 + edit.tabStops[0] + 2, box.y + 8);
    await untilEdit(s, 'e.caret === 2 && e.selStart === e.selEnd');
    await s.shot('clicked-after-tab');
  } finally {
    await s.close();
  }
});

test('Save As writes the script through the Save dialog, and Open reads it back', async () => {
  const s = await Session.open('save-open');
  try {
    await s.typeScript("' saved\nBeep");
    await s.menu(EDITOR, 'File', 'Save As');
    await s.win('Save As').locator('.child', { hasText: 'File Name:' }).waitFor();
    await s.shot('save-as');
    await s.page.keyboard.type('one.qmk');
    await s.page.keyboard.press('Enter');
    await s.win('Quilmark - one.qmk').waitFor();
    const fs = await import('node:fs');
    const path = await import('node:path');
    assert.equal(fs.readFileSync(path.join(s.dir, 'one.qmk'), 'latin1'), "' saved\r\nBeep");
    await s.menu(/^Quilmark - /, 'File', 'New');
    await s.win('Quilmark - (Untitled)').waitFor();
    await s.page.waitForFunction(() => window.qm.editText() === '');
    await s.menu(/^Quilmark - /, 'File', 'Open');
    await s.win('Open').waitFor();
    await s.page.keyboard.type('one.qmk');
    await s.page.keyboard.press('Enter');
    await s.win('Quilmark - one.qmk').waitFor();
    await s.page.waitForFunction(() => window.qm.editText() === "' saved\r\nBeep");
    await s.shot('opened');
  } finally {
    await s.close();
  }
});
