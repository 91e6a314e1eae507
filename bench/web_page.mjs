// The web build as a phone meets it, in headless Chromium (SwiftShader) at 390 x 844:
//   first_frame_ms   time from navigation to the first frame (median of fresh loads, no cache)
//   crypto_ms        when the crypto modules were in (before or after the first frame)
//   pacing           game frames against the page's animation frames over 3 s, and the
//                    game's own script time per frame, at devicePixelRatio 1, 2 and 3
//   installability   Chromium's installability errors for the page (empty: installable)
//
//   node bench/web_page.mjs [BUILD_WEB_DIR]      (make web first; make bench-web runs it)
// QUORL_BENCH_NETWORK=RTT_MS,KBIT_S measures the first frame over a phone's network as well
// (e.g. 40,10000): on 127.0.0.1 the downloads cost nothing and only the page's own work shows.
import path from 'node:path';
import os from 'node:os';
import { mkdtempSync, rmSync } from 'node:fs';
import { chromium } from 'playwright-core';
import { chromiumArgs, chromiumPath, countAnimationFrames, framesOver, median, startServer, waitFor, watchCrypto } from '../tests/web/page_support.mjs';

const buildDir = path.resolve(process.argv[2] || 'build-web');
const loads = Number(process.env.QUORL_BENCH_LOADS || 5);
const { port, stop } = await startServer(buildDir);
process.on('exit', stop);
const url = `http://127.0.0.1:${port}/quorl.html`;
const network = (process.env.QUORL_BENCH_NETWORK || '').split(',').map(Number);

const browser = await chromium.launch({ executablePath: chromiumPath, args: chromiumArgs });
async function phonePage(ratio) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: ratio,
                                             hasTouch: true, isMobile: true });
  await context.addInitScript(countAnimationFrames);
  await context.addInitScript(watchCrypto);
  return { context, page: await context.newPage() };
}
const firstFrame = (page) => waitFor('the first frame', () => page.evaluate(() => window.Module && Module.quorlFrames && Module.quorlFrames.firstAt), 120000, 20);

async function firstFrames(label, throttle) {
  const first = [], crypto = [];
  for (let i = 0; i < loads; i++) {
    const { context, page } = await phonePage(3);
    if (throttle) {
      const cdp = await context.newCDPSession(page);
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: throttle[0],
        downloadThroughput: throttle[1] * 125, uploadThroughput: throttle[1] * 125 });
    }
    await page.goto(url);
    first.push(await firstFrame(page));
    crypto.push(await waitFor('the crypto modules', () => page.evaluate(() => window.quorlCryptoAt), 120000, 20));
    await context.close();
  }
  console.log(`first_frame_ms${label}=${median(first).toFixed(0)} (of ${first.map((x) => x.toFixed(0)).join(', ')})`);
  console.log(`crypto_ms${label}=${median(crypto).toFixed(0)} (${median(crypto) <= median(first) ? 'before' : 'after'} the first frame)`);
}

try {
  await firstFrames('', null);
  if (network.length === 2 && network.every((x) => x > 0)) await firstFrames(`[rtt ${network[0]} ms, ${network[1]} kbit/s]`, network);

  for (const ratio of [1, 2, 3]) {
    const { context, page } = await phonePage(ratio);
    await page.goto(url);
    await firstFrame(page);
    await waitFor('game time 1 s', () => page.evaluate(() => Module.quorlFrames.gameTime >= 1), 120000);
    const f = await framesOver((fn, arg) => page.evaluate(fn, arg), 3000);
    console.log(`pacing dpr=${ratio}: ${f.frames} frames, ${f.animationFrames} animation frames over 3 s, ` +
                `${f.cpuMsPerFrame.toFixed(2)} ms of script per frame`);
    await context.close();
  }
} finally {
  await browser.close();
}

// Installability needs a profile of its own: an ordinary new context counts as incognito.
const profile = mkdtempSync(path.join(os.tmpdir(), 'quorl-bench-'));
try {
  const context = await chromium.launchPersistentContext(profile, { executablePath: chromiumPath, args: chromiumArgs,
                                                                    viewport: { width: 390, height: 844 } });
  const page = context.pages()[0] || await context.newPage();
  await page.goto(url);
  await firstFrame(page);
  await page.evaluate(() => Promise.race([navigator.serviceWorker.ready, new Promise((r) => setTimeout(r, 5000))]));
  const cdp = await context.newCDPSession(page);
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  console.log(`installability errors: ${JSON.stringify(installabilityErrors.map((e) => e.errorId))}`);
  await context.close();
} finally {
  rmSync(profile, { recursive: true, force: true });
  stop();
}
