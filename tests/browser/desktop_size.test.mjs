// The desktop takes the browser window's size: no scrolling in a small window,
// no margins in a large one, and the windows kept within it when it shrinks.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { Session, closeBrowser } from './harness.mjs';

after(closeBrowser);

const EDITOR = 'Quilmark - (Untitled)';

// The desktop's box, and whether the page scrolls.
async function desktop(s) {
  return s.page.evaluate(() => {
    const d = document.getElementById('screen').getBoundingClientRect();
    const bar = document.getElementById('bar').getBoundingClientRect();
    const se = document.scrollingElement;
    return { width: d.width, height: d.height, bottom: d.bottom, right: d.right, bar: bar.height,
      scrolls: se.scrollHeight > window.innerHeight || se.scrollWidth > window.innerWidth };
  });
}

// Every visible top-level window keeps 40 pixels of its caption on the desktop.
function reachable(snap, width, height) {
  return snap.windows.filter((w) => w.visible && !w.minimized).every((w) =>
    w.rect[2] >= 40 && w.rect[0] <= width - 40 && w.rect[1] >= 0 && w.rect[1] <= height - 40);
}

test('an 800 by 600 window holds the whole desktop; shrinking it brings the windows within, growing it leaves no margin', async () => {
  const s = await Session.open('desktop-size');
  try {
    await s.page.setViewportSize({ width: 800, height: 600 });
    await s.page.waitForFunction(() => document.getElementById('screen').getBoundingClientRect().width === 800);
    const small = await desktop(s);
    assert.deepEqual([small.width, small.height, small.scrolls], [800, 600 - small.bar, false]);
    // The Project and Properties windows stood at x 764 on the old 1024-pixel desktop: now within.
    const snap = await s.until((x) => reachable(x, 800, small.height));
    const props = snap.windows.find((w) => w.text === 'Properties');
    assert.ok(props.rect[0] <= 760, `Properties at ${props.rect[0]}`);
    await s.shot('800x600');
    // A maximized window fills the new desktop; an icon stands on its bottom line.
    await s.win(EDITOR).locator('.capbtn.max').click();
    await s.until((x) => { const w = x.windows.find((y) => y.text === EDITOR); return w.maximized && w.rect[2] === 800 && w.rect[3] === small.height; });
    await s.page.setViewportSize({ width: 1280, height: 900 });
    await s.page.waitForFunction(() => document.getElementById('screen').getBoundingClientRect().width === 1280);
    const large = await desktop(s);
    assert.deepEqual([large.width, large.height, large.right, large.bottom, large.scrolls], [1280, 900 - large.bar, 1280, 900, false]);
    await s.until((x) => { const w = x.windows.find((y) => y.text === EDITOR); return w.rect[2] === 1280 && w.rect[3] === large.height; });
    await s.win(EDITOR).locator('.capbtn.restore').click();
    await s.win(EDITOR).locator('.capbtn.min').click();
    const icon = s.page.locator('.win.icon', { hasText: EDITOR });
    await icon.waitFor();
    const ib = await icon.boundingBox();
    assert.ok(ib.y + ib.height <= 900 && ib.y + ib.height > 900 - 60, `the icon at the bottom: ${JSON.stringify(ib)}`);
    await s.shot('1280x900');
  } finally {
    await s.close();
  }
});
