// The designer's own window on the page: its menu saves the forms a script
// changed, and leaving asks about them (Yes saves, No discards, Cancel stays).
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

// The form file with Command1's caption changed, as the designer writes it.
function withCaption(bytes, caption) {
  const text = bytes.toString('latin1');
  const changed = text.replace(/(Begin CommandButton Command1 \r\n\s+Caption\s+=\s+)"One"/, `$1"${caption}"`);
  assert.notEqual(changed, text, 'the fixture has Command1 captioned "One"');
  return Buffer.from(changed, 'latin1');
}

async function openLayout(name) {
  const s = await Session.open(name, { files: { 'Layout.frm': layout }, forms: ['Layout.frm'] });
  await s.win(DESIGNER).waitFor();
  await s.typeScript('Layout!Command1.Caption = "Go"');
  await s.page.keyboard.press('F5');
  await s.page.locator('.ctl[data-name="Command1"]', { hasText: 'Go' }).waitFor();
  return s;
}

const onDisk = (s) => fs.readFileSync(path.join(s.dir, 'Layout.frm'));

async function answer(s, title, text, button) {
  const box = s.win(title);
  await box.locator('.child', { hasText: text }).waitFor();
  await s.shot(`asked-${button.toLowerCase()}`);
  await s.button(title, button).click();
}

// Quit on the page; the forms' prompt is answered with `formAnswer`, then
// the script's prompt with No; resolves with the process's exit.
async function quitAnswering(s, formAnswer) {
  await s.page.locator('#quit').click();
  await answer(s, 'Quilmark Designer', 'Save changes to Layout (Layout.frm)?', formAnswer);
  await answer(s, 'Quilmark', 'Save changes', 'No');
  return s.app.exited;
}

test('Quit asks about a changed form: Yes saves it to its file', async () => {
  const s = await openLayout('quit-yes-saves');
  try {
    const exit = await quitAnswering(s, 'Yes');
    assert.equal(exit.code, 0);
    assert.deepEqual(onDisk(s), withCaption(layout, 'Go'));
    const ini = fs.readFileSync(path.join(s.dir, 'config', 'quilmark.ini'), 'latin1');
    assert.match(ini, /WindowX=/);
  } finally {
    await s.close();
  }
});

test('Quit asks about a changed form: No leaves the file as it was', async () => {
  const s = await openLayout('quit-no-discards');
  try {
    const exit = await quitAnswering(s, 'No');
    assert.equal(exit.code, 0);
    assert.deepEqual(onDisk(s), layout);
  } finally {
    await s.close();
  }
});

test('Cancel stays; then the designer menu saves the form and Quit no longer asks about it', async () => {
  const s = await openLayout('cancel-then-save');
  try {
    await s.page.locator('#quit').click();
    await answer(s, 'Quilmark Designer', 'Save changes to Layout', 'Cancel');
    await s.win(DESIGNER).locator('.menubar').waitFor();
    // Still at work: the editor takes keys.
    await s.page.keyboard.press('End');
    await s.page.keyboard.type(" ' again");
    await s.page.waitForFunction(() => window.qm.editText().endsWith("' again"));
    assert.equal(s.app.proc.exitCode, null);
    assert.deepEqual(onDisk(s), layout);

    await s.menu(DESIGNER, 'File', 'Save Form');
    await s.page.waitForFunction(() => true);
    const want = withCaption(layout, 'Go');
    const deadline = Date.now() + 10000;
    while (!onDisk(s).equals(want) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
    assert.deepEqual(onDisk(s), want);
    await s.shot('saved');

    await s.page.locator('#quit').click();
    await answer(s, 'Quilmark', 'Save changes', 'No');
    assert.equal((await s.app.exited).code, 0);
    assert.deepEqual(onDisk(s), want);
  } finally {
    await s.close();
  }
});

test('Run > Start shows run mode in the caption, Run > End goes back to design', async () => {
  const s = await Session.open('run-mode');
  try {
    await s.win('Quilmark Designer [design]').waitFor();
    await s.menu(DESIGNER, 'Run', 'Start');
    await s.win('Quilmark Designer [run]').waitFor();
    await s.shot('run-mode');
    await s.menu(DESIGNER, 'Run', 'End');
    await s.win('Quilmark Designer [design]').waitFor();
  } finally {
    await s.close();
  }
});

test('after Quit the keys still go to the desktop: y and n answer the prompt, and Quit under a box brings the box forward', async () => {
  const s = await openLayout('quit-focus');
  try {
    await s.page.locator('#quit').click();
    const box = s.win('Quilmark Designer');
    await box.locator('.child', { hasText: 'Save changes to Layout' }).waitFor();
    // A second Quit while the prompt is open does not end anything: the prompt flashes.
    await s.page.locator('#quit').click();
    await box.and(s.page.locator('.flash')).waitFor();
    assert.equal(s.app.proc.exitCode, null);
    await s.shot('prompt-brought-forward');
    await s.page.keyboard.press('n');  // No, by its letter
    await s.win('Quilmark').locator('.child', { hasText: 'Save changes' }).waitFor();
    await s.page.keyboard.press('n');
    assert.equal((await s.app.exited).code, 0);
    assert.deepEqual(onDisk(s), layout);
  } finally {
    await s.close();
  }
});

test("the About box draws the library's icon, not its number", async () => {
  const s = await Session.open('about-icon');
  try {
    await s.menu(/^Quilmark - /, 'Help', 'About');
    const icon = s.page.locator('canvas.icon[data-icon="101"]');
    await icon.waitFor();
    assert.equal(await s.page.locator('.child.static', { hasText: /^101$/ }).count(), 0);
    await s.shot('about');
    await s.page.keyboard.press('Enter');
  } finally {
    await s.close();
  }
});

test('Ctrl+C in the terminal stops a running script first, then asks about the changed form', async () => {
  const s = await Session.open('interrupt-run', { files: { 'Layout.frm': layout }, forms: ['Layout.frm'] });
  try {
    await s.typeScript('Dim i As Variant\nDo While i >= 0\ni = i + 1\nIf i Mod 200000 = 1 Then Layout.Caption = i\nLoop');
    await s.page.keyboard.press('F5');
    await s.page.locator('#state', { hasText: 'Running' }).waitFor();
    s.app.proc.kill('SIGINT');
    await answer(s, 'Quilmark Designer', 'Save changes to Layout (Layout.frm)?', 'No');
    await answer(s, 'Quilmark', 'Save changes', 'No');
    assert.equal((await s.app.exited).code, 0);
    assert.deepEqual(onDisk(s), layout);
    assert.match(s.app.errors(), /quitting/);
  } finally {
    await s.close();
  }
});

test('Quit while the Save As dialog is open brings the dialog forward and ends nothing', async () => {
  const s = await Session.open('quit-under-dialog');
  try {
    await s.typeScript("' keep me");
    await s.menu(/^Quilmark - /, 'File', 'Save As');
    await s.page.waitForFunction(() => window.qm.snapshot().windows.some((w) => !w.enabled));
    await s.page.locator('#quit').click();
    await s.page.locator('.win.flash').waitFor();
    await s.shot('dialog-flashed');
    assert.equal(s.app.proc.exitCode, null);
    await s.page.keyboard.press('Escape');
    await s.page.waitForFunction(() => !window.qm.snapshot().windows.some((w) => w.visible && !w.enabled));
  } finally {
    await s.close();
  }
});

test('in run mode a form is the program\'s: no selection handles, a drag moves nothing, the toolbox is gray', async () => {
  const s = await Session.open('run-mode-form', { files: { 'Layout.frm': layout }, forms: ['Layout.frm'] });
  try {
    await s.win(DESIGNER).waitFor();
    await s.win('Layout').locator('> .cap').click();
    await s.page.waitForFunction(() => window.qm.snapshot().windows[0].text === 'Layout');
    await s.menu(DESIGNER, 'Run', 'Start');
    await s.win(/\[run\]$/).waitFor();
    const ctl = s.page.locator('.ctl[data-name="Command1"]');
    const b = await ctl.boundingBox();
    await s.page.mouse.move(b.x + 10, b.y + 10);
    await s.page.mouse.down();
    await s.page.mouse.move(b.x + 40, b.y + 30, { steps: 4 });
    // Nothing follows the pointer, and no handles come.
    assert.deepEqual(await ctl.boundingBox(), b);
    await s.page.mouse.up();
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await s.page.locator('.grab').count(), 0);
    assert.deepEqual(await ctl.boundingBox(), b);
    assert.equal(await s.page.locator('.win .cap .title', { hasText: 'Form Designer' }).count(), 0, 'no box about it');
    assert.equal(await s.page.locator('.toolbox .tool.gray').count(), await s.page.locator('.toolbox .tool').count());
    await s.shot('run-mode');
    // Back in design a click selects again.
    await s.menu(DESIGNER, 'Run', 'End');
    await s.win(/\[design\]$/).waitFor();
    await ctl.click();
    await s.page.locator('.grab').first().waitFor();
    assert.equal(await s.page.locator('.toolbox .tool.gray').count(), 0);
    assert.equal(onDisk(s).toString('latin1'), layout.toString('latin1'), 'the form is as it was');
  } finally {
    await s.close();
  }
});
