// What the browser test and the web benchmarks share: a static server of the web build on a
// free port of 127.0.0.1 (stopped by its pid), Debian's Chromium on SwiftShader, waiting, and the
// benchmarks' command line and medians.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';

export const chromiumPath = process.env.QUORL_CHROMIUM || '/usr/lib/chromium/chromium';
export const chromiumArgs = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox'];

export function startServer(dir) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', dir],
                         { stdio: ['ignore', 'pipe', 'pipe'] });
    let seen = '';
    const timer = setTimeout(() => reject(new Error('the server did not start: ' + seen)), 15000);
    const stop = () => { try { process.kill(server.pid); } catch (e) { /* already gone */ } };
    server.stdout.on('data', (chunk) => {
      seen += chunk;
      const m = /port (\d+)/.exec(seen);
      if (m) {
        clearTimeout(timer);
        resolve({ server, port: Number(m[1]), stop });
      }
    });
    server.on('exit', (code) => reject(new Error(`the server exited (${code}): ${seen}`)));
  });
}

// A server for each build folder, in order: their ports, and one stop for them all (the servers
// started before one that fails are stopped too).
export async function startServers(dirs) {
  const servers = [];
  const stop = () => { for (const server of servers) server.stop(); };
  try {
    for (const dir of dirs) servers.push(await startServer(dir));
  } catch (e) {
    stop();
    throw e;
  }
  return { ports: servers.map((s) => s.port), stop };
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function waitFor(what, test, timeoutMs = 60000, everyMs = 100) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(everyMs);
  }
}

// Counts the page's animation frames from the start (a loop of its own beside the game's):
// the game's frame count over the same span tells whether the game runs one per frame.
export const countAnimationFrames = () => {
  window.quorlAnimationFrames = 0;
  const tick = () => { window.quorlAnimationFrames++; requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
};

// page.evaluate runs as a user gesture, which would unlock the page's audio before the
// player touches it: this evaluates without one (fn(arg), awaited, its value returned).
export async function quietEvaluator(page) {
  const cdp = await page.context().newCDPSession(page);
  return async (fn, arg) => {
    const { result, exceptionDetails } = await cdp.send('Runtime.evaluate', {
      expression: `(${fn})(${arg === undefined ? '' : JSON.stringify(arg)})`, returnByValue: true, awaitPromise: true });
    if (exceptionDetails) throw new Error(exceptionDetails.exception ? exceptionDetails.exception.description : exceptionDetails.text);
    return result.value;
  };
}

// When the crypto modules arrived (window.quorlCryptoAt, ms after navigation), whichever
// way the page loads them.
export const watchCrypto = () => {
  const poll = () => { if (globalThis.quorlCrypto) window.quorlCryptoAt = performance.now(); else setTimeout(poll, 1); };
  poll();
};

// Game frames and animation frames over `ms` of wall time (evaluate: page.evaluate or a quiet one).
export async function framesOver(evaluate, ms) {
  const read = () => evaluate(() => ({ frames: Module.quorlFrames.count, raf: window.quorlAnimationFrames,
                                            cpuMs: Module.quorlFrames.cpuMs }));
  const a = await read();
  await sleep(ms);
  const b = await read();
  const frames = b.frames - a.frames;
  return { frames, animationFrames: b.raf - a.raf, cpuMsPerFrame: frames > 0 ? (b.cpuMs - a.cpuMs) / frames : 0 };
}

// The middle value (the mean of the two middle ones for an even count).
export const median = (values) => {
  const s = [...values].sort((a, b) => a - b);
  return s.length ? (s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2) : NaN;
};

// A benchmark's `--name VALUE` (taken out of args), or `fallback`.
export function takeOption(args, name, fallback) {
  const i = args.indexOf(name);
  if (i < 0) return fallback;
  const value = args[i + 1];
  args.splice(i, 2);
  return value;
}

// The build folders left in args (build-web when none), each checked to hold a web build.
export function webBuilds(args, script) {
  const builds = (args.length ? args : ['build-web']).map((b) => path.resolve(b));
  for (const dir of builds)
    if (!existsSync(path.join(dir, 'quorl.html'))) {
      console.error(`${script}: no web build in ${dir} (run make web)`);
      process.exit(1);
    }
  return builds;
}
