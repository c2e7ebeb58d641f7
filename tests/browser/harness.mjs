// Starts `quilmark` with its page in Debian's chromium and drives it as a person
// would: keys and clicks on the page, nothing sent behind its back. Each test
// gets a process of its own in a folder of its own (its quilmark.ini too), so
// no test sees another's windows or placement.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');

export const binary = process.env.QM_BINARY || path.join(root, 'build', 'src', 'app', 'quilmark');
export const artifacts = process.env.QM_BROWSER_ARTIFACTS || path.join(root, 'build', 'browser-artifacts');

function chromiumPath() {
  if (process.env.QM_CHROMIUM) return process.env.QM_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error('no chromium on PATH (tests/browser/run.sh installs it)');
}

let browserPromise = null;
export function browser() {
  if (!browserPromise) browserPromise = chromium.launch({ executablePath: chromiumPath(), headless: true });
  return browserPromise;
}

const folders = [];

// Also removes the work folders of this file's sessions.
export async function closeBrowser() {
  for (const dir of folders.splice(0)) fs.rmSync(dir, { recursive: true, force: true });
  if (browserPromise) {
    const b = await browserPromise;
    browserPromise = null;
    await b.close();
  }
}

// A copy of the given files in a fresh folder, with the config folder beside them.
export function workFolder(name, files = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `qm-browser-${name}-`));
  folders.push(dir);
  fs.mkdirSync(path.join(dir, 'config'));
  for (const [file, bytes] of Object.entries(files)) fs.writeFileSync(path.join(dir, file), bytes);
  return dir;
}

// Runs quilmark on `forms` (none: the sample project) in `dir`; resolves once
// it prints its address.
export function startQuilmark(dir, forms = [], extraEnv = {}) {
  const proc = spawn(binary, forms, {
    cwd: dir,
    env: { ...process.env, QUILMARK_CONFIG_DIR: path.join(dir, 'config'), ...extraEnv },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let out = '';
  let err = '';
  const exited = new Promise((resolve) => proc.on('exit', (code, signal) => resolve({ code, signal })));
  proc.stderr.on('data', (d) => { err += d; });
  const url = new Promise((resolve, reject) => {
    proc.stdout.on('data', (d) => {
      out += d;
      const m = /(http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]+)/.exec(out);
      if (m) resolve(m[1]);
    });
    exited.then(({ code }) => reject(new Error(`quilmark ended (${code}) before it was ready: ${err}`)));
  });
  return { proc, url, exited, output: () => out, errors: () => err };
}

// One session: the process, its page, and screenshots of each state under the
// test's own name.
export class Session {
  static async open(name, { files = {}, forms = [], env = {}, dir = null } = {}) {
    const s = new Session();
    s.name = name;
    s.options = { forms, env };
    s.dir = dir || workFolder(name, files);
    s.app = startQuilmark(s.dir, forms, env);
    s.url = await s.app.url;
    s.context = await (await browser()).newContext({ viewport: { width: 1100, height: 840 } });
    await s.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(s.url).origin });
    s.page = await s.context.newPage();
    s.page.on('pageerror', (e) => { s.pageErrors.push(String(e)); });
    await s.page.goto(s.url);
    await s.page.waitForFunction(() => window.qm && window.qm.snapshot() !== null);
    await s.page.locator('#screen').focus();
    return s;
  }

  // A new process in the same folder (and so with the same quilmark.ini).
  static async reopen(previous) {
    return Session.open(`${previous.name}-again`, { ...previous.options, dir: previous.dir });
  }

  constructor() {
    this.shots = 0;
    this.pageErrors = [];
  }

  async shot(state) {
    const dir = path.join(artifacts, this.name);
    fs.mkdirSync(dir, { recursive: true });
    this.shots += 1;
    const file = path.join(dir, `${String(this.shots).padStart(2, '0')}-${state}.png`);
    await this.page.screenshot({ path: file });
    return file;
  }

  // The topmost window whose caption is `title` (the whole caption), or matches
  // `title` when it is a regular expression.
  win(title) {
    const match = typeof title === 'string' ? new RegExp(`^${title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`) : title;
    return this.page.locator('.win', { has: this.page.locator('> .cap > .title', { hasText: match }) }).first();
  }

  // The snapshot as the page last received it, evaluated by `fn` in the page.
  async state(fn, arg) {
    return this.page.evaluate(fn, arg);
  }

  // Waits until the page's latest snapshot satisfies `fn(snapshot, arg)`.
  async until(fn, arg, timeout = 10000) {
    // Tested here on a copy: the page's policy allows no eval, so no predicate is built in it.
    const deadline = Date.now() + timeout;
    for (;;) {
      const snap = await this.page.evaluate(() => window.qm.snapshot());
      if (snap !== null && fn(snap, arg)) return snap;
      if (Date.now() > deadline) throw new Error(`timed out waiting for ${fn}`);
      await new Promise((r) => setTimeout(r, 20));
    }
  }

  // The editor's script as the page holds it.
  async editorText() {
    return this.page.evaluate(() => window.qm.editText());
  }

  async typeScript(text) {
    await this.page.locator('#screen').focus();
    // Lines are typed as a person types them: Enter between them.
    const lines = text.split('\n');
    for (let i = 0; i < lines.length; i++) {
      if (i > 0) await this.page.keyboard.press('Enter');
      if (lines[i]) await this.page.keyboard.type(lines[i]);
    }
    const want = text.replace(/\n/g, '\r\n');
    await this.page.waitForFunction((w) => window.qm.editText().endsWith(w), want);
  }

  // Clicks a menu bar item of the window titled `title`, then an item of its popup.
  async menu(title, bar, item) {
    await this.win(title).locator('.menubar > span', { hasText: bar }).first().click();
    const entry = this.page.locator('.popup .item', { hasText: item }).first();
    await entry.waitFor();
    await entry.click();
  }

  button(windowTitle, text) {
    return this.win(windowTitle).locator('.child.button', { hasText: text }).first();
  }

  async close() {
    try {
      await this.context.close();
    } catch {
      // already closed
    }
    if (this.app.proc.exitCode === null && this.app.proc.signalCode === null) {
      this.app.proc.kill('SIGKILL');
    }
    await this.app.exited;
    // A fault in the page's own script fails the test that met it.
    if (this.pageErrors.length > 0) throw new Error(`the page failed: ${this.pageErrors.join('; ')}`);
  }
}
