// The browser build in a real headless browser (Debian's Chromium through playwright-core),
// served on 127.0.0.1 and driven by touch in a phone-sized page: the board is drawn, a wrong
// move on level 0 is taken back with Undo, level 0 is played by tapping the plug of rope 0 and
// then socket 0, the well-done reward is tapped, the progress is in localStorage, and after a
// reload the game goes on at level 1 with its coins and its saved files; saved files damaged in
// IndexedDB are kept aside with a warning. The page must raise no console error.
//
//   node tests/web/browser_test.mjs BUILD_WEB_DIR
// Exit 0 when every check passed, 1 when one failed, 77 (skipped) when the web build or the
// browser is missing, unless QUORL_REQUIRE_WEB=1 (CI), where that is a failure.
// QUORL_WEB_SHOTS=DIR keeps screenshots of the board, the well-done menu and the main menu.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';

const buildDir = path.resolve(process.argv[2] || 'build-web');
const required = process.env.QUORL_REQUIRE_WEB === '1';
const chromiumPath = process.env.QUORL_CHROMIUM || '/usr/lib/chromium/chromium';
// A high-density phone; SwiftShader draws every pixel on the CPU, so 2 rather than 3 keeps CI quick.
const phone = { width: 390, height: 844, deviceScaleFactor: Number(process.env.QUORL_WEB_DPR || 2) };
const shots = process.env.QUORL_WEB_SHOTS || '';

function skip(why) {
  if (required) {
    console.log(`FAIL: ${why}`);
    console.log('0 passed, 1 failed');
    process.exit(1);
  }
  console.log(`skipped: ${why}`);
  process.exit(77);
}

for (const file of ['quorl.html', 'quorl.js', 'quorl.wasm', 'quorl.data', 'crypto.mjs'])
  if (!existsSync(path.join(buildDir, file))) skip(`no web build (${file} missing in ${buildDir}): run make web`);
if (!existsSync(chromiumPath)) skip(`no Chromium at ${chromiumPath}: run scripts/install-deps`);
let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch (error) {
  skip('playwright-core is not installed: run scripts/install-deps');
}

let passed = 0, failed = 0;
function check(name, ok, detail = '') {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? 'ok' : 'FAIL'} - ${name}${detail ? ': ' + detail : ''}`);
  return ok;
}

// A static server of the build on a free port of 127.0.0.1, stopped by its pid at the end.
function startServer() {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', buildDir],
                         { stdio: ['ignore', 'pipe', 'pipe'] });
    let seen = '';
    const timer = setTimeout(() => reject(new Error('the server did not start: ' + seen)), 15000);
    server.stdout.on('data', (chunk) => {
      seen += chunk;
      const m = /port (\d+)/.exec(seen);
      if (m) {
        clearTimeout(timer);
        resolve({ server, port: Number(m[1]) });
      }
    });
    server.on('exit', (code) => reject(new Error(`the server exited (${code}): ${seen}`)));
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(what, test, timeoutMs = 60000, everyMs = 100) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(everyMs);
  }
}

const { server, port } = await startServer();
const stopServer = () => { try { process.kill(server.pid); } catch (e) { /* already gone */ } };
process.on('exit', stopServer);
const url = `http://127.0.0.1:${port}/quorl.html?--verbose`;

const browser = await chromium.launch({
  executablePath: chromiumPath,
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox'],
});
const figures = {};
try {
  const context = await browser.newContext({
    viewport: { width: phone.width, height: phone.height }, deviceScaleFactor: phone.deviceScaleFactor,
    hasTouch: true, isMobile: true,
  });
  const page = await context.newPage();
  const lines = [];  // the game's log, in order, over both visits
  const errors = [];
  page.on('console', (m) => {
    lines.push(m.text());
    if (m.type() === 'error') errors.push(m.text());
  });
  page.on('pageerror', (e) => errors.push(String(e)));
  const count = (text) => lines.filter((l) => l === text).length;
  const game = {
    frames: () => page.evaluate(() => window.Module && Module.quorlFrames ? { ...Module.quorlFrames } : null),
    locate: (line) => page.evaluate((l) => JSON.parse(Module.ccall('quorl_locate', 'string', ['string'], [l])), line),
    // Where a target is seen, and in which frame (both read between the same two frames).
    locateInFrame: (line) => page.evaluate((l) => ({ ...JSON.parse(Module.ccall('quorl_locate', 'string', ['string'], [l])),
                                                     frame: Module.quorlFrames.count }), line),
    // The write-back of the per-user folder to IndexedDB, once none is pending.
    writtenBack: () => page.evaluate(() => {
      const state = window.Module && Module.quorlUserData;
      return state && !state.pending ? { writes: state.writes, failures: state.failures } : null;
    }),
    stored: (key) => page.evaluate((k) => localStorage.getItem(k), key),
  };
  const gameTimeAtLeast = (t) => waitFor(`game time ${t} s`, async () => ((await game.frames()) || {}).gameTime >= t);
  // Touches the place where a script target is seen now, as a finger would.
  async function touch(target) {
    const at = await game.locate(`at 0 ${target}`);
    if (at.error) throw new Error(`${target}: ${at.error}`);
    await page.touchscreen.tap(at.x, at.y);
    return at;
  }

  // 1. Load: the first frame comes after the data, the crypto modules and the saved files.
  const started = Date.now();
  await page.goto(url);
  const first = await waitFor('the first frame', async () => ((await game.frames()) || {}).firstAt, 90000);
  figures.firstFrameMs = Math.round(first);
  check('the first frame is drawn', first > 0, `${Math.round(first)} ms after navigation (${Date.now() - started} ms wall)`);
  const cover = await page.evaluate(() => document.getElementById('cover').className);
  check('the loading cover is gone once the game draws', cover === 'hidden', cover);
  const backing = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    return { width: c.width, height: c.height, css: [c.clientWidth, c.clientHeight], ratio: devicePixelRatio };
  });
  check('the canvas fills the page with a backing store at CSS size x devicePixelRatio',
        backing.css[0] === phone.width && backing.css[1] === phone.height &&
        backing.width === phone.width * phone.deviceScaleFactor && backing.height === phone.height * phone.deviceScaleFactor,
        JSON.stringify(backing));
  const scroll = await page.evaluate(() => ({ x: document.documentElement.scrollWidth, y: document.documentElement.scrollHeight }));
  check('the page does not scroll', scroll.x <= phone.width && scroll.y <= phone.height, JSON.stringify(scroll));

  // 2. The board: the sockets' strip holds many colours that are not the page's background.
  await gameTimeAtLeast(0.6);
  const shot = await page.screenshot({ type: 'png' });
  const keep = async (name) => { if (shots) await page.screenshot({ path: path.join(shots, name) }); };
  await keep('web-board.png');
  const board = await page.evaluate(async ({ png, box }) => {
    const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = canvas.getContext('2d');
    g.drawImage(bitmap, 0, 0);
    const sx = bitmap.width / innerWidth, sy = bitmap.height / innerHeight;
    const data = g.getImageData(box.x * sx, box.y * sy, box.w * sx, box.h * sy).data;
    const colours = new Set();
    let notBackground = 0;
    for (let i = 0; i < data.length; i += 4) {
      const [r, gg, b] = [data[i], data[i + 1], data[i + 2]];
      colours.add((r >> 3) << 10 | (gg >> 3) << 5 | (b >> 3));
      if (Math.abs(r - 0x1b) + Math.abs(gg - 0x1f) + Math.abs(b - 0x2a) > 24) notBackground++;
    }
    return { share: notBackground / (data.length / 4), colours: colours.size };
  }, { png: shot.toString('base64'), box: { x: 20, y: 150, w: 350, h: 500 } });
  check('the board is drawn (board area mostly not background, many colours)',
        board.share > 0.8 && board.colours > 40, JSON.stringify(board));

  // 3. A wrong move taken back: rope 1 to socket 5, then Undo on the play bar; the plug is
  // seen where it was, and the board still frees as from the start (step 4).
  await gameTimeAtLeast(1.5);
  const plugBefore = await game.locate('at 0 tap-plug 1');
  await touch('tap-plug 1');
  await waitFor('rope 1 lifted', async () => count('OnRodPluggerClicked: Plug1') >= 1, 120000);
  await gameTimeAtLeast(((await game.frames()).gameTime) + 0.5);
  await touch('tap-socket 5');
  await gameTimeAtLeast(((await game.frames()).gameTime) + 1.0);  // seated, its plug still
  const plugMoved = await game.locate('at 0 tap-plug 1');
  await touch('tap-ui UndoButton');
  const undone = await waitFor('the undo', async () => count('@LOG Undo: 0') === 1, 120000).catch(() => false);
  const plugAfter = await game.locate('at 0 tap-plug 1');
  check('Undo on the play bar takes the move back: the plug is where it was',
        undone && Math.abs(plugMoved.x - plugBefore.x) > 20 &&
          Math.abs(plugAfter.x - plugBefore.x) < 0.5 && Math.abs(plugAfter.y - plugBefore.y) < 0.5,
        `${lines.filter((l) => l.startsWith('@LOG Undo')).join(' | ')}; ` +
          `${JSON.stringify(plugBefore)} -> ${JSON.stringify(plugMoved)} -> ${JSON.stringify(plugAfter)}`);

  // 4. Level 0 by touch: lift the plug of rope 0 (play begins 0.5 s in), seat it in socket 0.
  await touch('tap-plug 0');
  await waitFor('the plug to be lifted', async () => count('OnRodPluggerClicked: Plug0') >= 1, 120000);
  await gameTimeAtLeast(((await game.frames()).gameTime) + 0.5);
  check('one touch lifts the plug once (no second, synthetic press)', count('OnRodPluggerClicked: Plug0') === 1,
        `${count('OnRodPluggerClicked: Plug0')} clicks`);
  const frameStart = await game.frames();
  const wallStart = Date.now();
  await touch('tap-socket 0');
  const freed = await waitFor('both ropes free', async () => count('@LOG IsFree: 2/2') === 1, 180000).catch(() => false);
  check('seating it in socket 0 frees both ropes', freed, lines.filter((l) => l.startsWith('@LOG IsFree')).join(' | '));
  const frameEnd = await game.frames();
  const frames = frameEnd.count - frameStart.count;
  figures.frameCpuMs = +((frameEnd.cpuMs - frameStart.cpuMs) / frames).toFixed(2);
  figures.frameWallMs = +((Date.now() - wallStart) / frames).toFixed(2);

  // 5. The well-done menu slides in; its reward pays 100 coins and loads level 1.
  // At rest means in the same place over frames that ran: on a busy machine two looks a
  // quarter second apart can fall between the same two frames of the slide.
  let last = null, restingSince = null;
  const reward = await waitFor('the reward button on screen and at rest', async () => {
    const at = await game.locateInFrame('at 0 tap-ui RewardButton');
    const inside = !at.error && at.x > 0 && at.x < phone.width && at.y > 0 && at.y < phone.height;
    const same = inside && last && Math.abs(last.x - at.x) < 0.5 && Math.abs(last.y - at.y) < 0.5;
    if (!same) restingSince = at;
    last = at;
    return same && at.frame - restingSince.frame >= 3 ? at : null;
  }, 180000, 100).catch(() => null);
  if (check('the well-done menu shows its reward button', reward !== null, JSON.stringify(last))) {
    await keep('web-well-done.png');
    await touch('tap-ui RewardButton');
    await waitFor('level 1', async () => count('@LOG LevelsManager-LoadSaveLevel: 2/29') >= 1, 120000).catch(() => null);
    if (shots) {
      const at = (await game.frames()).gameTime;
      await gameTimeAtLeast(at + 2.5);  // the coins fly, the main menu slides in
      await keep('web-main-menu.png');
    }
  }
  const level = await waitFor('the stored level', async () => (await game.stored('QL_CURRENTLEVEL')) === '1', 60000).catch(() => false);
  check('the progress is in localStorage', level && (await game.stored('QL_COIN')) === '100',
        `QL_CURRENTLEVEL=${await game.stored('QL_CURRENTLEVEL')} QL_COIN=${await game.stored('QL_COIN')}`);

  // 6. A file written through the engine outlives the page (IndexedDB, written back at once).
  // The write-back is asynchronous, and a busy disk can hold it for seconds: the reload
  // waits until the page reports it done, as a reload by hand before then would lose it.
  const written = await page.evaluate(() => Module.ccall('quorl_write_user_file', 'number', ['string', 'string'],
                                                         ['browser-test.txt', 'kept across reloads']));
  const writeBackStart = Date.now();
  const writtenBack = await waitFor('the write-back to IndexedDB', game.writtenBack, 120000, 20).catch(() => null);
  figures.writeBackMs = Date.now() - writeBackStart;

  // 7. Reload: the game goes on at level 1 with its coins.
  const beforeReload = lines.length;
  await page.reload();
  await waitFor('the first frame after the reload', async () => ((await game.frames()) || {}).firstAt, 90000);
  // The level is loaded in the first frame; its log line may reach us just after it.
  const reloadedAtLevel1 = await waitFor('level 1 after the reload',
    async () => lines.slice(beforeReload).includes('@LOG LevelsManager-LoadSaveLevel: 2/29'), 60000).catch(() => false);
  const afterReload = lines.slice(beforeReload);
  check('after a reload the game loads level 1', reloadedAtLevel1,
        afterReload.filter((l) => l.includes('LoadSaveLevel')).join(' | '));
  check('after a reload the coins and the level are kept',
        (await game.stored('QL_COIN')) === '100' && (await game.stored('QL_CURRENTLEVEL')) === '1');
  const kept = await page.evaluate(() => Module.ccall('quorl_read_user_file', 'string', ['string'], ['browser-test.txt']));
  check('a file of the per-user folder is read back after a reload',
        written === 1 && writtenBack && writtenBack.failures === 0 && kept === 'kept across reloads',
        `${JSON.stringify(kept)}; write-back before the reload: ${JSON.stringify(writtenBack)}`);

  // 8. Entries of the saved files damaged in IndexedDB (a text, a number, null where a file's
  // record belongs) are each kept aside as a file with a warning, as damaged files are on the
  // desktop, and the records start from their defaults.
  await waitFor('no write-back pending', () => page.evaluate(() => !Module.quorlUserData || !Module.quorlUserData.pending),
                120000, 20);
  const damage = { '(VibrationSettingData).tavi': '{"isVibrate":false}', '(AudioSettingData).tavi': 7,
                   'browser-test.txt': null };
  const folder = await page.evaluate(async (entries) => {
    const [info] = (await indexedDB.databases()).filter((d) => d.name.endsWith('/quorl'));
    const db = await new Promise((resolve, reject) => {
      const open = indexedDB.open(info.name);
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error);
    });
    await new Promise((resolve, reject) => {
      const tx = db.transaction(['FILE_DATA'], 'readwrite');
      for (const [name, value] of Object.entries(entries)) tx.objectStore('FILE_DATA').put(value, `${info.name}/${name}`);
      tx.oncomplete = resolve;
      tx.onerror = () => reject(tx.error);
    });
    db.close();
    return info.name;
  }, damage);
  const beforeDamage = lines.length;
  await page.reload();
  await waitFor('the first frame after the damage', async () => ((await game.frames()) || {}).firstAt, 90000);
  const afterDamage = lines.slice(beforeDamage);
  for (const [name, value] of Object.entries(damage)) {
    const file = `${folder}/${name}`;
    const warned = afterDamage.filter((l) => l.includes(`saved file ${file} in the browser's storage is damaged (`) &&
                                             l.endsWith(`; kept it as ${file}.corrupt and using the defaults`));
    const copy = await page.evaluate((n) => Module.ccall('quorl_read_user_file', 'string', ['string'], [n]), `${name}.corrupt`);
    check(`a damaged entry (${value === null ? 'null' : typeof value}) is kept aside with one warning`,
          warned.length === 1 && copy === (typeof value === 'string' ? value : JSON.stringify(value)),
          `${JSON.stringify(copy)}; ${afterDamage.filter((l) => l.includes('damaged')).join(' | ')}`);
  }
  const vibrationNow = await page.evaluate(() => Module.ccall('quorl_read_user_file', 'string', ['string'], ['(VibrationSettingData).tavi']));
  // The record is written with its defaults when it is first opened (a freed rope asks it).
  check('the damaged record starts again from its defaults', vibrationNow === '' || vibrationNow === '{"isVibrate":true}',
        JSON.stringify(vibrationNow));

  await context.close();  // SwiftShader draws one page at a time well enough

  // 9. Mouse on a desktop page works too: a click lifts a plug.
  const desktop = await browser.newContext({ viewport: { width: 480, height: 720 }, deviceScaleFactor: 1 });
  const mousePage = await desktop.newPage();
  const mouseLines = [];
  mousePage.on('console', (m) => { mouseLines.push(m.text()); if (m.type() === 'error') errors.push(m.text()); });
  mousePage.on('pageerror', (e) => errors.push(String(e)));
  await mousePage.goto(url);
  await waitFor('game time 1.5 s on the desktop page',
                async () => ((await mousePage.evaluate(() => window.Module && Module.quorlFrames ? Module.quorlFrames.gameTime : 0)) >= 1.5), 90000);
  const plug = await mousePage.evaluate(() => JSON.parse(Module.ccall('quorl_locate', 'string', ['string'], ['at 0 tap-plug 0'])));
  await mousePage.mouse.click(plug.x, plug.y);
  const clicked = await waitFor('a mouse click on the plug', async () => mouseLines.includes('OnRodPluggerClicked: Plug0'), 120000).catch(() => false);
  check('a mouse click lifts a plug on a desktop page', clicked, JSON.stringify(plug));
  await desktop.close();

  check('the pages raised no console error', errors.length === 0, errors.join(' | '));
} catch (error) {
  check('the browser run completed', false, error.stack || String(error));
} finally {
  await browser.close();
  stopServer();
}
console.log(`figures: time to first frame ${figures.firstFrameMs} ms; write-back of a file ${figures.writeBackMs} ms; frame time with the board in play ` +
            `${figures.frameCpuMs} ms of script per frame, ${figures.frameWallMs} ms per frame (headless Chromium, SwiftShader, ` +
            `${phone.width}x${phone.height} at devicePixelRatio ${phone.deviceScaleFactor})`);
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
