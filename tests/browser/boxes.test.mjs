// A script's message boxes show the icon their buttons value asks for, drawn
// beside the text.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { Session, closeBrowser } from './harness.mjs';

after(closeBrowser);

// The colour of one pixel of the box's icon canvas, as [r, g, b].
async function iconPixel(s, name, x, y) {
  return s.page.evaluate(([n, px, py]) => {
    const c = document.querySelector(`canvas.icon[data-icon-name="${n}"]`);
    const d = c.getContext('2d').getImageData(px, py, 1, 1).data;
    return [d[0], d[1], d[2]];
  }, [name, x, y]);
}

test('a box shows the icon its style names, left of its text, and a box without one shows none', async () => {
  const cases = [
    // buttons value, prompt, icon name, a pixel of the icon and its colour
    { value: 16, prompt: 'Stopped', icon: 'stop', at: [6, 16], colour: [255, 0, 0], keys: ['Enter'] },
    { value: 36, prompt: 'Go on?', icon: 'question', at: [5, 13], colour: [255, 255, 255], keys: ['n'] },
    { value: 48, prompt: 'Careful', icon: 'exclamation', at: [6, 16], colour: [255, 255, 0], keys: ['Enter'] },
    { value: 64, prompt: 'Noted', icon: 'information', at: [5, 13], colour: [255, 255, 255], keys: ['Enter'] },
    { value: 0, prompt: 'Plain', icon: null, keys: ['Enter'] },
  ];
  const s = await Session.open('box-icons');
  try {
    await s.typeScript(cases.map((c) => `MsgBox "${c.prompt}", ${c.value}`).join('\n'));
    await s.page.keyboard.press('F5');
    for (const c of cases) {
      const box = s.win('Quilmark');
      const text = box.locator('.child.static', { hasText: new RegExp(`^${c.prompt.replace('?', '\\?')}$`) });
      await text.waitFor();
      const icons = box.locator('canvas.icon');
      if (c.icon === null) {
        assert.equal(await icons.count(), 0, `${c.prompt}: no icon`);
      } else {
        const icon = box.locator(`canvas.icon[data-icon-name="${c.icon}"]`);
        await icon.waitFor();
        assert.equal(await icons.count(), 1, `${c.prompt}: one icon`);
        assert.deepEqual(await iconPixel(s, c.icon, ...c.at), c.colour, `${c.icon}: its colour`);
        const ib = await icon.boundingBox();
        const tb = await text.boundingBox();
        assert.ok(tb.x >= ib.x + ib.width, `${c.icon}: the text stands right of the icon`);
        await s.shot(`box-${c.icon}`);
      }
      for (const k of c.keys) await s.page.keyboard.press(k);
      await text.waitFor({ state: 'detached' });
    }
    assert.deepEqual(s.pageErrors, []);
  } finally {
    await s.close();
  }
});
