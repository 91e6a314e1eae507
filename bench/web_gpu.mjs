// The browser's GPU and raster work per frame of the game, against a trivial WebGL 2 page of the
// same size that draws what the game's frame costs at the least (its 4x multisampled frame
// cleared, resolved and shown), in headless Chromium with SwiftShader. The work is the GPU
// process's busy time in a trace (its main thread, which runs the WebGL commands and waits for
// SwiftShader, and the display compositor), per frame; CPU time would count SwiftShader's
// workers spinning while they wait. For each build folder and device pixel ratio it prints, as
// medians over alternating rounds, the game's ms per frame on level 0's still board, the trivial
// page's, and their ratio.
//
//   node bench/web_gpu.mjs [--rounds N] [--dpr 1,3] [--seconds S] [--settle S] BUILD_WEB_DIR...
import { chromiumArgs, chromiumPath, median, sleep, startServers, takeOption, waitFor, webBuilds } from '../tests/web/page_support.mjs';

const args = process.argv.slice(2);
const rounds = Number(takeOption(args, '--rounds', '3'));
const ratios = takeOption(args, '--dpr', '1,3').split(',').map(Number);
const seconds = Number(takeOption(args, '--seconds', '3'));
const settle = Number(takeOption(args, '--settle', '6'));  // game seconds before the board counts as still
const builds = webBuilds(args, 'web_gpu');
const page = { width: 390, height: 844 };
const { chromium } = await import('playwright-core');

// The least a frame of the game costs the GPU: the game's context (no depth, stencil or
// antialiasing on the canvas), a 4x multisampled colour and depth frame of the canvas's size
// cleared, resolved and blitted to the canvas, once per animation frame.
const trivialPage = `<!doctype html><html><head><meta name="viewport" content="width=device-width, initial-scale=1">
<style>html, body { margin: 0; height: 100%; overflow: hidden; } canvas { display: block; width: 100vw; height: 100vh; }</style>
</head><body><canvas id="c"></canvas><script>
const canvas = document.getElementById('c');
canvas.width = Math.round(innerWidth * devicePixelRatio);
canvas.height = Math.round(innerHeight * devicePixelRatio);
const gl = canvas.getContext('webgl2', { alpha: true, antialias: false, depth: false, stencil: false });
const w = canvas.width, h = canvas.height;
const buffer = (samples, format) => {
  const rb = gl.createRenderbuffer();
  gl.bindRenderbuffer(gl.RENDERBUFFER, rb);
  if (samples) gl.renderbufferStorageMultisample(gl.RENDERBUFFER, samples, format, w, h);
  else gl.renderbufferStorage(gl.RENDERBUFFER, format, w, h);
  return rb;
};
const ms = gl.createFramebuffer();
gl.bindFramebuffer(gl.FRAMEBUFFER, ms);
gl.framebufferRenderbuffer(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.RENDERBUFFER, buffer(4, gl.RGBA8));
gl.framebufferRenderbuffer(gl.FRAMEBUFFER, gl.DEPTH_STENCIL_ATTACHMENT, gl.RENDERBUFFER, buffer(4, gl.DEPTH24_STENCIL8));
window.frames = 0;
function frame() {
  gl.bindFramebuffer(gl.FRAMEBUFFER, ms);
  gl.clearColor(0.5, 0.4, 0.3, 1);
  gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
  gl.bindFramebuffer(gl.READ_FRAMEBUFFER, ms);
  gl.bindFramebuffer(gl.DRAW_FRAMEBUFFER, null);
  gl.blitFramebuffer(0, 0, w, h, 0, 0, w, h, gl.COLOR_BUFFER_BIT, gl.NEAREST);
  window.frames++;
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
</script></body></html>`;

// The GPU process's busy time in a trace: its main thread's tasks (the WebGL commands, run
// through SwiftShader, which waits for its own workers) and the display compositor's.
function gpuBusyMs(trace) {
  const events = JSON.parse(trace.toString()).traceEvents;
  const gpuPids = new Set(), threads = new Set();
  for (const e of events)
    if (e.ph === 'M' && e.name === 'process_name' && e.args.name === 'GPU Process') gpuPids.add(e.pid);
  for (const e of events)
    if (e.ph === 'M' && e.name === 'thread_name' && gpuPids.has(e.pid) && /^(CrGpuMain|VizCompositorThread)$/.test(e.args.name))
      threads.add(e.pid + ':' + e.tid);
  let us = 0;
  for (const e of events)
    if (e.ph === 'X' && e.cat === 'toplevel' && threads.has(e.pid + ':' + e.tid)) us += e.dur || 0;
  return us / 1000;
}

// GPU process CPU ms per frame over `seconds` of a fresh page: the game once its board is still
// (port given), else the trivial page.
async function measure(browser, port, dpr) {
  const context = await browser.newContext({ viewport: page, deviceScaleFactor: dpr, hasTouch: true, isMobile: true });
  const tab = await context.newPage();
  let frames;
  if (port) {
    await tab.goto(`http://127.0.0.1:${port}/quorl.html`);
    frames = () => tab.evaluate(() => (window.Module && Module.quorlFrames ? Module.quorlFrames.count : 0));
    await waitFor('a still board', () => tab.evaluate((t) => window.Module && Module.quorlFrames && Module.quorlFrames.gameTime >= t, settle), Math.max(90000, settle * 10000), 50);
  } else {
    await tab.setContent(trivialPage);
    frames = () => tab.evaluate(() => window.frames);
    await sleep(1500);
  }
  await browser.startTracing(tab, { categories: ['toplevel'] });
  const framesBefore = await frames();
  await sleep(seconds * 1000);
  const framesAfter = await frames();
  const busy = gpuBusyMs(await browser.stopTracing());
  await context.close();
  const n = Math.max(1, framesAfter - framesBefore);
  return { ms: busy / n, fps: n / seconds };
}

const { ports, stop } = await startServers(builds);
const browser = await chromium.launch({ executablePath: chromiumPath, args: chromiumArgs });
try {
  const targets = [...ports, 0];  // the builds, then the trivial page
  const results = targets.map(() => ratios.map(() => []));
  for (let r = 0; r < rounds; ++r)
    for (let d = 0; d < ratios.length; ++d)
      for (let t = 0; t < targets.length; ++t) results[t][d].push(await measure(browser, targets[t], ratios[d]));
  const of = (runs, field) => median(runs.map((x) => x[field]));
  for (let d = 0; d < ratios.length; ++d) {
    const trivial = results[targets.length - 1][d];
    console.log(`trivial page dpr=${ratios[d]}: gpu_process_ms_per_frame=${of(trivial, 'ms').toFixed(2)} ` +
                `frames_per_s=${of(trivial, 'fps').toFixed(0)}`);
    for (let b = 0; b < builds.length; ++b) {
      const game = results[b][d];
      console.log(`${builds[b]} dpr=${ratios[d]}: gpu_process_ms_per_frame=${of(game, 'ms').toFixed(2)} ` +
                  `frames_per_s=${of(game, 'fps').toFixed(0)} over_trivial=${(of(game, 'ms') / of(trivial, 'ms')).toFixed(2)}x`);
    }
  }
} finally {
  await browser.close();
  stop();
}
