import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { Session, closeBrowser, workFolder } from '../tests/browser/harness.mjs';
const dir = workFolder('trace');
execFileSync('/work/h-page/bench/vb6_form.sh', [path.join(dir, 'Big.frm')]);
const s = await Session.open('trace', { dir, forms: ['Big.frm'] });
const form = 'Big entry form';
await s.menu(/^Quilmark Designer \[/, 'Window', new RegExp(`\\d ${form}$`));
await s.page.waitForFunction((c) => window.qm.snapshot().windows[0].text === c, form);
await s.page.locator('.ctl[data-name="txtF7"]').click();
await new Promise((r) => setTimeout(r, 500));
const cdp = await s.context.newCDPSession(s.page);
const events = [];
cdp.on('Tracing.dataCollected', (d) => events.push(...d.value));
const done = new Promise((r) => cdp.on('Tracing.tracingComplete', r));
await cdp.send('Tracing.start', { categories: 'devtools.timeline,disabled-by-default-devtools.timeline', transferMode: 'ReportEvents' });
const N = 30;
for (let i = 0; i < N; i++) { await s.page.keyboard.press(i % 2 ? 'ArrowLeft' : 'ArrowRight'); await new Promise((r) => setTimeout(r, 80)); }
await cdp.send('Tracing.end'); await done;
const sum = {};
for (const e of events) if (e.ph === 'X' && e.dur) { sum[e.name] = (sum[e.name] || 0) + e.dur; }
console.log(Object.entries(sum).sort((a, b) => b[1] - a[1]).slice(0, 25).map(([k, v]) => `${k} ${(v / 1000 / N).toFixed(2)}`).join('\n'));
await s.close(); await closeBrowser();
