// The browser build's frame, measured in headless Chromium (Debian's, through playwright-core,
// as the browser test drives it) on a phone-sized page: level 0 from a fresh start, then the still
// board once play has begun. For each build folder and device pixel ratio it prints, as medians
// over the rounds, WebGL calls per frame (and how many of them set a state to the value it already
// had), draws per frame, bytes uploaded per frame, main-thread ms per frame (the game's own frame
// time: the wasm and the WebGL calls it makes) and the time to the first frame after navigation. Several build folders are measured side by side in the same run.
//
//   node bench/web_frame.mjs [--rounds N] [--dpr 1,3] [--frames N] BUILD_WEB_DIR...
import { chromiumArgs, chromiumPath, median, startServers, takeOption, waitFor, webBuilds } from '../tests/web/page_support.mjs';

const args = process.argv.slice(2);
const rounds = Number(takeOption(args, '--rounds', '3'));
const ratios = takeOption(args, '--dpr', '1,3').split(',').map(Number);
const sampleFrames = Number(takeOption(args, '--frames', '180'));
const builds = webBuilds(args, 'web_frame');
const page = { width: 390, height: 844 };
const { chromium } = await import('playwright-core');

// Counts every WebGL 2 call, the redundant state sets among them and the bytes handed to
// buffers and textures, per frame of the game. Runs before the page's scripts.
function instrument() {
  const stats = { calls: 0, redundant: 0, bytes: 0, draws: 0, frames: [] };
  window.quorlGlStats = stats;
  const ids = new WeakMap();
  let nextId = 1;
  const id = (v) => {
    if (v === null || v === undefined) return 'null';
    if (typeof v !== 'object') return String(v);
    if (!ids.has(v)) ids.set(v, nextId++);
    return '#' + ids.get(v);
  };
  const state = new Map();  // what the context holds, by a key per state
  let unit = 0x84C0, program = null;
  const uniforms = new WeakMap();  // location -> its value
  const keyOf = {
    enable: (a) => ['cap' + a[0], 'on'], disable: (a) => ['cap' + a[0], 'off'],
    useProgram: (a) => ['program', id(a[0])], bindVertexArray: (a) => ['vao', id(a[0])],
    activeTexture: (a) => ['unit', a[0]], bindTexture: (a) => ['tex' + unit + ':' + a[0], id(a[1])],
    bindBuffer: (a) => (a[0] === 0x8892 ? ['array buffer', id(a[1])] : null),  // the index buffer is the VAO's
    bindFramebuffer: (a) => ['fb' + a[0], id(a[1])], bindRenderbuffer: (a) => ['rb', id(a[1])],
    blendFuncSeparate: (a) => ['blend func', a.join()], blendFunc: (a) => ['blend func', a.join()],
    depthMask: (a) => ['depth mask', String(a[0])], depthFunc: (a) => ['depth func', a[0]],
    cullFace: (a) => ['cull face', a[0]], colorMask: (a) => ['color mask', a.join()],
    viewport: (a) => ['viewport', a.join()], scissor: (a) => ['scissor', a.join()],
    clearColor: (a) => ['clear color', a.join()], pixelStorei: (a) => ['pixel store' + a[0], a[1]],
    vertexAttrib4f: (a) => ['attribute' + a[0], a.slice(1).join()],
  };
  const proto = WebGL2RenderingContext.prototype;
  for (const name of Object.getOwnPropertyNames(proto)) {
    const d = Object.getOwnPropertyDescriptor(proto, name);
    if (!d || typeof d.value !== 'function' || name === 'constructor') continue;
    const real = d.value;
    proto[name] = function (...a) {
      stats.calls++;
      const key = keyOf[name] && keyOf[name](a);
      if (key) {
        if (state.get(key[0]) === key[1]) stats.redundant++;
        state.set(key[0], key[1]);
        if (name === 'activeTexture') unit = a[0];
        if (name === 'useProgram') program = a[0];
        if (name === 'bindFramebuffer' && a[0] === 0x8D40) {  // FRAMEBUFFER: read and draw at once
          state.set('fb' + 0x8CA8, key[1]);
          state.set('fb' + 0x8CA9, key[1]);
        }
      } else if (name.startsWith('uniform') && a[0]) {
        // Emscripten hands over its whole heap with an offset and a length: only those count.
        const view = a.findIndex((v) => ArrayBuffer.isView(v));
        const values = view < 0 ? a.slice(1)
          : [...a.slice(1, view), ...a[view].subarray(a[view + 1] || 0, (a[view + 1] || 0) + (a[view + 2] || a[view].length))];
        const value = id(program) + ':' + values.join();
        if (uniforms.get(a[0]) === value) stats.redundant++;
        uniforms.set(a[0], value);
      }
      if (name === 'drawElements' || name === 'drawArrays') stats.draws++;
      if (name === 'bufferData') stats.bytes += typeof a[1] === 'number' ? 0 : (a[4] || (a[1].byteLength / (a[1].BYTES_PER_ELEMENT || 1) - (a[3] || 0))) * (a[1].BYTES_PER_ELEMENT || 1);
      if (name === 'bufferSubData') stats.bytes += (a[4] || (a[2].byteLength / (a[2].BYTES_PER_ELEMENT || 1) - (a[3] || 0))) * (a[2].BYTES_PER_ELEMENT || 1);
      if ((name === 'texImage2D' || name === 'texSubImage2D') && a.length >= 9) stats.bytes += a[3] * a[4] * 4;
      return real.apply(this, a);
    };
  }
  // Frame boundaries are the game's own: its loop counts each frame in Module.quorlFrames
  // (engine/app/web/loop_web.cpp), with the frame's time in cpuMs, however the loop is paced.
  let counted = 0, cpuMs = 0;
  let mark = { calls: 0, redundant: 0, bytes: 0, draws: 0, cpuMs: 0 };
  const frameStats = {
    get count() { return counted; },
    set count(value) {
      counted = value;
      stats.frames.push({ calls: stats.calls - mark.calls, redundant: stats.redundant - mark.redundant,
                          bytes: stats.bytes - mark.bytes, draws: stats.draws - mark.draws, ms: cpuMs - mark.cpuMs });
      if (stats.frames.length > 2000) stats.frames.splice(0, 1000);
      mark = { calls: stats.calls, redundant: stats.redundant, bytes: stats.bytes, draws: stats.draws, cpuMs };
    },
    get cpuMs() { return cpuMs; },
    set cpuMs(value) { cpuMs = value; },
    firstAt: 0, gameTime: 0,
  };
  let module;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get() { return module; },
    set(value) {
      module = value;
      if (module && !module.quorlFrames) module.quorlFrames = frameStats;
    },
  });
}

// A fresh page of the build, up to its first frame: the page, the frame figures' reader and the
// time from navigation to the end of that frame.
async function openToFirstFrame(browser, port, dpr) {
  const context = await browser.newContext({ viewport: page, deviceScaleFactor: dpr, hasTouch: true, isMobile: true });
  const tab = await context.newPage();
  await tab.addInitScript(instrument);
  await tab.goto(`http://127.0.0.1:${port}/quorl.html`);
  const frames = () => tab.evaluate(() => (window.Module && Module.quorlFrames ? { ...Module.quorlFrames } : null));
  const firstAt = await waitFor('the first frame', async () => ((await frames()) || {}).firstAt, 90000, 50);
  return { context, tab, frames, firstAt };
}

// One fresh page of the build: the first frame's time, then the medians of `sampleFrames`
// frames of the still board (play begun, ropes settled).
async function measure(browser, port, dpr) {
  const { context, tab, frames, firstAt } = await openToFirstFrame(browser, port, dpr);
  await waitFor('a still board', async () => ((await frames()) || {}).gameTime >= 6, 90000, 50);
  await tab.evaluate(() => { window.quorlGlStats.frames.length = 0; });
  await waitFor(`${sampleFrames} frames`, () => tab.evaluate((n) => window.quorlGlStats.frames.length >= n, sampleFrames), 90000, 50);
  const sample = await tab.evaluate(() => window.quorlGlStats.frames.slice());
  await context.close();
  const of = (field) => median(sample.map((f) => f[field]));
  return { calls: of('calls'), redundant: of('redundant'), draws: of('draws'), bytes: of('bytes'), ms: of('ms'), first: firstAt };
}

const { ports, stop } = await startServers(builds);
const browser = await chromium.launch({ executablePath: chromiumPath, args: chromiumArgs });
try {
  // The browser's first WebGL context starts its GPU process (a few hundred ms, once a browser):
  // a page of each build is loaded first, unmeasured, so that start is in no round's figure.
  for (const port of ports) await (await openToFirstFrame(browser, port, 1)).context.close();
  const results = builds.map(() => ratios.map(() => []));
  // Rounds alternate between the builds, so both see the same machine load.
  for (let r = 0; r < rounds; ++r)
    for (let d = 0; d < ratios.length; ++d)
      for (let b = 0; b < builds.length; ++b) results[b][d].push(await measure(browser, ports[b], ratios[d]));
  for (let b = 0; b < builds.length; ++b)
    for (let d = 0; d < ratios.length; ++d) {
      const runs = results[b][d];
      const of = (field) => median(runs.map((x) => x[field]));
      console.log(`${builds[b]} dpr=${ratios[d]}: webgl_calls_per_frame=${of('calls')} redundant_state_sets_per_frame=${of('redundant')} ` +
                  `draws_per_frame=${of('draws')} upload_bytes_per_frame=${of('bytes')} ` +
                  `main_thread_ms=${of('ms').toFixed(2)} first_frame_ms=${Math.round(of('first'))}`);
    }
} finally {
  await browser.close();
  stop();
}
