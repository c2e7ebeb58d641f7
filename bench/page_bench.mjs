// Key press to repaint through the real page on loopback: quilmark serves a
// 32,000-character script, Debian's chromium types into it, and the page
// times each key from its keydown to the end of the first frame painted
// after the tree that holds the typed character was drawn. Also the bytes
// the server sent per key. Not a test: goals are read off its output.
//
//   node bench/page_bench.mjs [KEYS] [GAP_MS]   (after tests/browser/run.sh has installed its packages)
//   node bench/page_bench.mjs arrows [KEYS] [GAP_MS]
//
// With "arrows" it times arrow-key moves instead: a control of the 693-control
// form bench/vb6_form.sh writes is selected and moved right and left a grid
// step per key, from keydown to the end of the first frame after the tree
// that holds its new place was drawn.
//
// Keys come GAP_MS apart (default 60: a fast typist's pace), and nothing in
// the page asks for frames between them, as when a person types: a frame
// loop of the bench's own (waiting by requestAnimationFrame) would keep the
// browser's frame clock running and time every key to its next tick.
// QM_BINARY names the quilmark to measure (default build/src/app/quilmark);
// with QM_PAGE_TIMING=1 the server's own time from input to tree sent is
// reported too.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Session, closeBrowser, workFolder } from '../tests/browser/harness.mjs';

const arrows = process.argv[2] === 'arrows';
const args = arrows ? process.argv.slice(3) : process.argv.slice(2);
const keys = Number(args[0] || 200);
const gapMs = Number(args[1] ?? 60);
const SCRIPT_CHARS = 32000;

// Lines of a plausible script, up to the editor's limit less room for the typed keys.
function script() {
  const lines = [];
  let n = 0;
  let size = 0;
  while (size < SCRIPT_CHARS - keys - 64) {
    const line = `Form1!Command1.Left = Form1!Command1.Left + ${n % 97} ' step ${n}`;
    lines.push(line);
    size += line.length + 2;
    n += 1;
  }
  return lines.join('\n');
}

function quantile(sorted, q) {
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

// In the page: the time of each keydown, and of the end of the frame after the
// first drawing of a tree the key brought (the first task after the frame's
// callbacks, style, layout and paint). For "arrows" that is the tree in which
// the selected control stands elsewhere than before the key.
async function timeKeys(s, mode) {
  await s.page.evaluate((m) => {
    const st = { t0: 0, want: null, samples: [], drawn: [], received: [], framed: [], waiting: null };
    const left = () => {
      const w = window.qm.snapshot().windows[0], d = w.decorations.find((x) => x.selected);
      return d ? d.rect[0] : null;
    };
    const begin = m === 'arrows' ? () => { st.want = left(); } : () => { st.want = window.qm.editText().length + 1; };
    const reached = m === 'arrows' ? () => { const now = left(); return now !== null && now !== st.want; }
      : () => window.qm.editText().length >= st.want;
    window.benchState = st;
    const after = new MessageChannel();
    after.port1.onmessage = (m) => {
      st.samples.push(performance.now() - m.data);
      if (st.waiting) st.waiting();
    };
    st.next = (n) => new Promise((resolve) => {
      if (st.samples.length >= n) return resolve();
      st.waiting = () => { if (st.samples.length >= n) { st.waiting = null; resolve(); } };
    });
    document.getElementById('screen').addEventListener('keydown', () => {
      st.t0 = performance.now();
      begin();
    }, true);
    const draw = window.render;
    window.render = function renderTimed(...args) {
      const d0 = performance.now();
      draw(...args);
      if (st.want !== null && reached()) {
        const t0 = st.t0;
        st.want = null;
        st.received.push(d0 - t0);
        st.drawn.push(performance.now() - d0);
        const d1 = performance.now();
        requestAnimationFrame(() => { st.framed.push(performance.now() - d1); after.port2.postMessage(t0); });
      }
    };
  }, mode);
}

// With QM_PAGE_TIMING=1: the server's own share, from its log.
function serverTimes(s) {
  const served = [...s.app.errors().matchAll(/input to sent ([0-9.]+) ms/g)].map((m) => Number(m[1])).sort((a, b) => a - b);
  const built = [...s.app.errors().matchAll(/\(tree ([0-9.]+) ms/g)].map((m) => Number(m[1])).sort((a, b) => a - b);
  const hosted = [...s.app.errors().matchAll(/input to snapshot ([0-9.]+) ms/g)].map((m) => Number(m[1])).sort((a, b) => a - b);
  if (served.length > 0)
    console.log(`  the server: input received to tree sent median ${quantile(served, 0.5).toFixed(3)} ms, p99 ${quantile(served, 0.99).toFixed(3)} ms (${served.length} trees), of which${hosted.length > 0 ? ` the host's handling up to its snapshot median ${quantile(hosted, 0.5).toFixed(3)} ms and` : ''} the tree's JSON median ${quantile(built, 0.5).toFixed(3)} ms`);
}

async function report(s, what, goal, bytes, frames) {
  const get = async (k) => (await s.page.evaluate((key) => window.benchState[key], k)).sort((a, b) => a - b);
  const samples = await get('samples'), received = await get('received'), drawn = await get('drawn'), framed = await get('framed');
  const median = quantile(samples, 0.5);
  const p99 = quantile(samples, 0.99);
  console.log(`page key to repaint (${samples.length} keys, ${what}):`);
  console.log(`  median ${median.toFixed(2)} ms   p99 ${p99.toFixed(2)} ms   max ${samples[samples.length - 1].toFixed(2)} ms   (goal: ${goal})`);
  console.log(`  of which: keydown to tree received median ${quantile(received, 0.5).toFixed(2)} ms, drawing it median ${quantile(drawn, 0.5).toFixed(2)} ms (p99 ${quantile(drawn, 0.99).toFixed(2)}), then to the frame's start median ${quantile(framed, 0.5).toFixed(2)} ms (p99 ${quantile(framed, 0.99).toFixed(2)}), the rest is the frame`);
  console.log(`  ${(bytes / keys).toFixed(0)} bytes and ${(frames / keys).toFixed(2)} messages sent per key, keys ${gapMs} ms apart`);
  return { keys: samples.length, gapMs, medianMs: median, p99Ms: p99, bytesPerKey: bytes / keys };
}

async function countBytes(s, counter) {
  const socket = await s.page.waitForEvent('websocket', { timeout: 2000 }).catch(() => null);
  // The page connected before we could listen: reconnect by reloading.
  if (socket === null) {
    const next = s.page.waitForEvent('websocket');
    await s.page.reload();
    const ws = await next;
    ws.on('framereceived', (f) => counter(f));
    await s.page.waitForFunction(() => window.qm && window.qm.snapshot() !== null);
  } else {
    socket.on('framereceived', (f) => counter(f));
  }
}

if (arrows) {
  const here = path.dirname(fileURLToPath(import.meta.url));
  const dir = workFolder('page-bench-arrows');
  execFileSync(path.join(here, 'vb6_form.sh'), [path.join(dir, 'Big.frm')]);
  const s = await Session.open('page-bench-arrows', { dir, forms: ['Big.frm'] });
  try {
    let bytes = 0;
    let frames = 0;
    let counting = false;
    await countBytes(s, (f) => { if (counting) { bytes += Buffer.byteLength(f.payload); frames += 1; } });
    const form = 'Big entry form';
    await s.menu(/^Quilmark Designer \[/, 'Window', new RegExp(`\\d ${form}$`));
    await s.page.waitForFunction((c) => window.qm.snapshot().windows[0].text === c, form);
    const count = await s.page.evaluate(() => window.qm.snapshot().windows[0].decorations.length);
    await s.page.locator('.ctl[data-name="txtF7"]').click();
    await s.page.waitForFunction(() => window.qm.snapshot().windows[0].decorations.some((d) => d.selected));
    await new Promise((r) => setTimeout(r, 300));
    await timeKeys(s, 'arrows');
    counting = true;
    for (let i = 0; i < keys; i++) {
      await s.page.keyboard.press(i % 2 === 0 ? 'ArrowRight' : 'ArrowLeft');
      await s.page.evaluate((n) => window.benchState.next(n), i + 1);
      await new Promise((r) => setTimeout(r, gapMs));
    }
    counting = false;
    const out = await report(s, `arrow moves on a ${count}-control form`, 'median < 8 ms', bytes, frames);
    serverTimes(s);
    console.log(JSON.stringify({ mode: 'arrows', controls: count, ...out }));
  } finally {
    await s.close();
    await closeBrowser();
    fs.rmSync(dir, { recursive: true, force: true });
  }
  process.exit(0);
}

const s = await Session.open('page-bench');
try {
  let bytes = 0;
  let frames = 0;
  let counting = false;
  s.page.on('websocket', () => {});
  const socket = await s.page.waitForEvent('websocket', { timeout: 2000 }).catch(() => null);
  // The page connected before we could listen: reconnect by reloading.
  if (socket === null) {
    const next = s.page.waitForEvent('websocket');
    await s.page.reload();
    const ws = await next;
    ws.on('framereceived', (f) => { if (counting) { bytes += Buffer.byteLength(f.payload); frames += 1; } });
    await s.page.waitForFunction(() => window.qm && window.qm.snapshot() !== null);
  } else {
    socket.on('framereceived', (f) => { if (counting) { bytes += Buffer.byteLength(f.payload); frames += 1; } });
  }
  await s.page.locator('#screen').focus();
  const text = script();
  await s.page.evaluate((t) => navigator.clipboard.writeText(t), text);
  await s.page.keyboard.press('Control+v');
  await s.page.waitForFunction((n) => window.qm.editText().length >= n, text.length, { timeout: 60000 });
  await s.page.keyboard.press('Control+End');
  await new Promise((r) => setTimeout(r, 300));

  await timeKeys(s, 'typing');

  counting = true;
  for (let i = 0; i < keys; i++) {
    await s.page.keyboard.press('x');
    await s.page.evaluate((n) => window.benchState.next(n), i + 1);
    await new Promise((r) => setTimeout(r, gapMs));
  }
  counting = false;
  const samples = (await s.page.evaluate(() => window.benchState.samples)).sort((a, b) => a - b);
  const received = (await s.page.evaluate(() => window.benchState.received)).sort((a, b) => a - b);
  const drawn = (await s.page.evaluate(() => window.benchState.drawn)).sort((a, b) => a - b);
  const framed = (await s.page.evaluate(() => window.benchState.framed)).sort((a, b) => a - b);
  const median = quantile(samples, 0.5);
  const p99 = quantile(samples, 0.99);
  console.log(`page key to repaint (${samples.length} keys, ${text.length}-character script):`);
  console.log(`  median ${median.toFixed(2)} ms   p99 ${p99.toFixed(2)} ms   max ${samples[samples.length - 1].toFixed(2)} ms   (goal: median < 5 ms, p99 < 16 ms)`);
  console.log(`  of which: keydown to tree received median ${quantile(received, 0.5).toFixed(2)} ms, drawing it median ${quantile(drawn, 0.5).toFixed(2)} ms (p99 ${quantile(drawn, 0.99).toFixed(2)}), then to the frame's start median ${quantile(framed, 0.5).toFixed(2)} ms (p99 ${quantile(framed, 0.99).toFixed(2)}), the rest is the frame`);
  console.log(`  ${(bytes / keys).toFixed(0)} bytes and ${(frames / keys).toFixed(2)} messages sent per key, keys ${gapMs} ms apart`);
  serverTimes(s);
  console.log(JSON.stringify({ keys: samples.length, scriptChars: text.length, gapMs, medianMs: median, p99Ms: p99, bytesPerKey: bytes / keys }));
} finally {
  await s.close();
  await closeBrowser();
}
