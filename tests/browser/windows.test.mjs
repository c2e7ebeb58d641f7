// No window is ever lost: minimized windows come back from their icons,
// frames size windows, the control menu works, and a placement that would
// hide the editor is not used.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { Session, closeBrowser } from './harness.mjs';

after(closeBrowser);

const DESIGNER = /^Quilmark Designer \[/;

const EDITOR = 'Quilmark - (Untitled)';

async function editorSnapshot(s) {
  return s.state(() => window.qm.snapshot().windows.find((w) => w.class === 'QuilmarkClass'));
}

async function untilEditor(s, fn) {
  return s.until((snap, src) => {
    const w = snap.windows.find((x) => x.class === 'QuilmarkClass');
    return w !== undefined && new Function('w', `return ${src};`)(w);
  }, fn);
}

test('the minimize button makes the editor an icon; a double-click on the icon restores it where it was', async () => {
  const s = await Session.open('minimize-restore');
  try {
    const before = (await editorSnapshot(s)).rect;
    await s.win(EDITOR).locator('.capbtn.min').click();
    await untilEditor(s, 'w.minimized');
    const icon = s.page.locator('.win.icon', { hasText: EDITOR });
    await icon.waitFor();
    await s.shot('minimized');
    await icon.locator('.pic').dblclick();
    await untilEditor(s, '!w.minimized');
    assert.deepEqual((await editorSnapshot(s)).rect, before);
    await s.shot('restored');
    // The keys go to the editor again.
    await s.page.keyboard.type('x = 1');
    await s.page.waitForFunction(() => window.qm.editText() === 'x = 1');
  } finally {
    await s.close();
  }
});

test('an icon is restored from its control menu, and dragging it does not change the size it comes back at', async () => {
  const s = await Session.open('icon-menu');
  try {
    const before = (await editorSnapshot(s)).rect;
    await s.win(EDITOR).locator('.capbtn.min').click();
    const icon = s.page.locator('.win.icon', { hasText: EDITOR });
    await icon.waitFor();
    const box = await icon.locator('.pic').boundingBox();
    await s.page.mouse.move(box.x + 10, box.y + 10);
    await s.page.mouse.down();
    await s.page.mouse.move(box.x + 200, box.y - 100, { steps: 4 });
    await s.page.mouse.up();
    await icon.locator('.pic').click();
    const restore = s.page.locator('.popup.sysmenu .item', { hasText: 'Restore' });
    await restore.waitFor();
    await s.shot('control-menu');
    await restore.click();
    await untilEditor(s, '!w.minimized');
    assert.deepEqual((await editorSnapshot(s)).rect, before);
  } finally {
    await s.close();
  }
});

test('maximize fills the desktop and the restore button brings the window back', async () => {
  const s = await Session.open('maximize');
  try {
    const before = (await editorSnapshot(s)).rect;
    await s.win(EDITOR).locator('.capbtn.max').click();
    // The desktop is the browser window's room under the page's bar.
    const desk = await s.page.locator('#screen').boundingBox();
    await untilEditor(s, `w.maximized && w.rect[2] - w.rect[0] === ${desk.width} && w.rect[3] - w.rect[1] === ${desk.height}`);
    await s.shot('maximized');
    await s.win(EDITOR).locator('.capbtn.restore').click();
    await untilEditor(s, '!w.maximized');
    assert.deepEqual((await editorSnapshot(s)).rect, before);
  } finally {
    await s.close();
  }
});

test('the sizing frame sizes the editor, and its edit control follows', async () => {
  const s = await Session.open('sizing-frame');
  try {
    const before = (await editorSnapshot(s)).rect;
    const grip = await s.win(EDITOR).locator('.grip.rb').boundingBox();
    await s.page.mouse.move(grip.x + 6, grip.y + 6);
    await s.page.mouse.down();
    await s.page.mouse.move(grip.x + 86, grip.y + 46, { steps: 5 });
    await s.page.mouse.up();
    await untilEditor(s, `w.rect[2] - w.rect[0] === ${before[2] - before[0] + 80} && w.rect[3] - w.rect[1] === ${before[3] - before[1] + 40}`);
    const edit = (await editorSnapshot(s)).children.find((c) => c.class.toLowerCase() === 'edit');
    assert.ok(edit.rect[2] > before[2], 'the edit control grew with the window');
    await s.shot('sized');
  } finally {
    await s.close();
  }
});

test('a placement in quilmark.ini that would hide the editor is not used, and Quit writes a usable one', async () => {
  const cases = [
    { what: 'off the desktop', x: 3000, y: 40, width: 400, height: 300 },
    { what: 'the size of an icon', x: 100, y: 100, width: 36, height: 36 },
  ];
  for (const c of cases) {
    const s = await Session.open(`placement-${c.width}`, {});
    try {
      // The placement is laid down before this session's own start.
      await s.close();
      fs.writeFileSync(path.join(s.dir, 'config', 'quilmark.ini'),
        `[Quilmark]\r\nWindowX=${c.x}\r\nWindowY=${c.y}\r\nWindowWidth=${c.width}\r\nWindowHeight=${c.height}\r\n`);
      const again = await Session.reopen(s);
      try {
        const rect = (await editorSnapshot(again)).rect;
        assert.deepEqual(rect, [100, 100, 500, 500], c.what);
        await again.shot('default-placement');
        await again.page.locator('#quit').click();
        assert.equal((await again.app.exited).code, 0);
        const ini = fs.readFileSync(path.join(s.dir, 'config', 'quilmark.ini'), 'latin1');
        assert.match(ini, /WindowX=100\r\n/, c.what);
        assert.match(ini, /WindowWidth=400\r\n/, c.what);
      } finally {
        await again.close();
      }
    } finally {
      await s.close();
    }
  }
});

test("a form's control menu Close hides the form, and the form stays open for scripts", async () => {
  const s = await Session.open('form-close');
  try {
    const form = s.win('Order Entry');
    await form.locator('.sysbox').click();
    await s.page.locator('.popup.sysmenu .item', { hasText: 'Close' }).click();
    await form.waitFor({ state: 'detached' });
    await s.shot('form-hidden');
    await s.typeScript('MsgBox Forms.Count');
    await s.page.keyboard.press('F5');
    await s.win('Quilmark').locator('.child', { hasText: /^3$/ }).waitFor();
    await s.page.keyboard.press('Enter');
    // The designer's Window menu shows it again.
    await s.menu(DESIGNER, 'Window', /\d Order Entry$/);
    await s.win('Order Entry').waitFor();
    await s.shot('form-shown');
  } finally {
    await s.close();
  }
});

test("Alt+Space opens the active window's control menu, worked by its letters, the arrows, Enter and Esc", async () => {
  const s = await Session.open('control-menu-keys');
  try {
    const sysmenu = s.page.locator('.popup.sysmenu');
    await s.page.keyboard.press('Alt+Space');
    await sysmenu.waitFor();
    await s.shot('control-menu');
    // Esc closes it, and the keys go to the script again.
    await s.page.keyboard.press('Escape');
    await sysmenu.waitFor({ state: 'detached' });
    await s.page.keyboard.type('x');
    await s.page.waitForFunction(() => window.qm.editText() === 'x');
    // Its underlined letter: Ma&ximize.
    await s.page.keyboard.press('Alt+Space');
    await sysmenu.waitFor();
    await s.page.keyboard.press('x');
    await untilEditor(s, 'w.maximized');
    // Restore is the first item: the down arrow reaches it, Enter chooses it.
    await s.page.keyboard.press('Alt+Space');
    await sysmenu.locator('.item:not(.gray)', { hasText: 'Restore' }).waitFor();
    await s.page.keyboard.press('ArrowDown');
    await sysmenu.locator('.item.hot', { hasText: 'Restore' }).waitFor();
    await s.page.keyboard.press('Enter');
    await untilEditor(s, '!w.maximized');
    await sysmenu.waitFor({ state: 'detached' });
    assert.equal(await s.editorText(), 'x');
  } finally {
    await s.close();
  }
});
