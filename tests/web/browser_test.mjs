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
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromiumArgs, chromiumPath, countAnimationFrames, framesOver, quietEvaluator, startServer, waitFor, watchCrypto } from './page_support.mjs';

const buildDir = path.resolve(process.argv[2] || 'build-web');
const required = process.env.QUORL_REQUIRE_WEB === '1';
// A high-density phone as it is sold (DPR 3; on two cores the whole test takes about 70 s, as
// SwiftShader draws every pixel on the CPU); QUORL_WEB_DPR picks another.
const phone = { width: 390, height: 844, deviceScaleFactor: Number(process.env.QUORL_WEB_DPR || 3) };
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

const { port, stop: stopServer } = await startServer(buildDir);
process.on('exit', stopServer);
const url = `http://127.0.0.1:${port}/quorl.html?--verbose`;

// Audio as on a phone: a context may run only after a gesture the browser trusts. (In this
// Chromium --autoplay-policy=user-gesture-required lets every audio context run at once; the
// policy that holds Web Audio back until the page is touched is this one.)
const browser = await chromium.launch({ executablePath: chromiumPath,
                                        args: [...chromiumArgs, '--autoplay-policy=document-user-activation-required'] });
const figures = {};

// One visit installs the service worker; with the server stopped a reload still starts the
// game, and level 0 is played by touch to its reward and level 1, on a small phone (360 x
// 640) whose sockets are drawn smaller than a finger: each tap lands 20 CSS px off the plug's
// or the socket's middle, inside the 44 px a target takes.
const small = { width: 360, height: 640 };
async function offline() {
  const profile = mkdtempSync(path.join(os.tmpdir(), 'quorl-web-'));
  const own = await startServer(buildDir);
  let context = null;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: chromiumPath, args: chromiumArgs,
      viewport: small, deviceScaleFactor: 1, hasTouch: true, isMobile: true });
    const page = context.pages()[0] || await context.newPage();
    const lines = [];
    page.on('console', (m) => lines.push(m.text()));
    const evaluate = await quietEvaluator(page);
    const firstFrame = () => waitFor('the first frame', () => evaluate(() => window.Module && Module.quorlFrames && Module.quorlFrames.firstAt), 90000);
    await page.goto(`http://127.0.0.1:${own.port}/quorl.html?--verbose`);
    await firstFrame();
    const cache = await waitFor('the service worker', () => evaluate(async () => {
      const ready = await navigator.serviceWorker.ready;
      const names = await caches.keys();
      return ready.active && navigator.serviceWorker.controller ? names.join(',') : null;
    }), 60000).catch(() => '');
    const cdp = await context.newCDPSession(page);
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    figures.installabilityErrors = JSON.stringify(installabilityErrors.map((e) => e.errorId));
    check('the page is installable (no installability errors) and its service worker keeps the game',
          installabilityErrors.length === 0 && /^quorl-\d+\.\d+\.\d+-[0-9a-f]{12}$/.test(cache),
          `errors ${figures.installabilityErrors}, caches ${cache}`);

    own.stop();
    await waitFor('the server to stop', async () => own.server.exitCode !== null || own.server.signalCode !== null, 10000);
    const before = lines.length;
    await page.reload();
    await firstFrame();
    const playedAt = (t) => waitFor(`game time ${t}`, () => evaluate((g) => Module.quorlFrames.gameTime >= g, t), 60000);
    const tap = async (target, dy = 0) => {
      const at = await evaluate((l) => JSON.parse(Module.ccall('quorl_locate', 'string', ['string'], [l])), `at 0 ${target}`);
      if (at.error) throw new Error(`${target}: ${at.error}`);
      await page.touchscreen.tap(at.x, at.y + dy);
    };
    const seen = (text) => waitFor(text, async () => lines.slice(before).includes(text), 60000).catch(() => false);
    await playedAt(1.5);
    await tap('tap-plug 0', -20);
    await seen('OnRodPluggerClicked: Plug0');
    await playedAt((await evaluate(() => Module.quorlFrames.gameTime)) + 0.5);
    await tap('tap-socket 0', 20);
    const freed = await seen('@LOG IsFree: 2/2');
    await playedAt((await evaluate(() => Module.quorlFrames.gameTime)) + 3.0);  // the well-done menu at rest
    await tap('tap-ui RewardButton');
    const rewarded = await waitFor('level 1', async () => lines.slice(before).some((l) => l.includes('LoadSaveLevel: 2/29')), 120000).catch(() => false);
    const persist = await evaluate(() => Module.quorlUserData && Module.quorlUserData.persistAsked);
    check('with the server gone a reload starts the game, and level 0 plays to its reward (taps 20 px off the plug and the socket at 360 x 640)',
          freed && rewarded && lines.slice(before).every((l) => !/error/i.test(l)),
          lines.slice(before).filter((l) => /IsFree|LoadSaveLevel|error/i.test(l)).join(' | '));
    check('once progress is saved the browser is asked to keep it (navigator.storage.persist)', persist === true);
  } catch (error) {
    check('the offline run completed', false, error.stack || String(error));
  } finally {
    if (context) await context.close();
    own.stop();
    rmSync(profile, { recursive: true, force: true });
  }
}

try {
  const context = await browser.newContext({
    viewport: { width: phone.width, height: phone.height }, deviceScaleFactor: phone.deviceScaleFactor,
    hasTouch: true, isMobile: true,
  });
  await context.addInitScript(countAnimationFrames);
  await context.addInitScript(watchCrypto);
  await context.addInitScript(() => {
    // Every audio context the page makes, and every sound it starts.
    window.quorlAudio = { contexts: [], started: 0 };
    const Made = window.AudioContext;
    window.AudioContext = function (...args) {
      const made = new Made(...args);
      window.quorlAudio.contexts.push(made);
      return made;
    };
    window.AudioContext.prototype = Made.prototype;
    const start = AudioBufferSourceNode.prototype.start;
    AudioBufferSourceNode.prototype.start = function (...args) {
      window.quorlAudio.started++;
      return start.apply(this, args);
    };
    // While set, a tap reaches the page as its touchend alone (Safari unlocks audio only there).
    window.quorlOnlyTouchEnd = false;
    for (const name of ['touchstart', 'pointerdown', 'pointerup', 'mousedown', 'mouseup', 'click'])
      window.addEventListener(name, (e) => { if (window.quorlOnlyTouchEnd) e.stopImmediatePropagation(); }, true);
  });
  const page = await context.newPage();
  const evaluate = await quietEvaluator(page);  // no user gesture: the first tap is the player's
  const lines = [];  // the game's log, in order, over both visits
  const errors = [];
  page.on('console', (m) => {
    lines.push(m.text());
    if (m.type() === 'error') errors.push(m.text());
  });
  page.on('pageerror', (e) => errors.push(String(e)));
  const count = (text) => lines.filter((l) => l === text).length;
  const game = {
    audio: () => evaluate(() => ({ states: quorlAudio.contexts.map((c) => c.state), started: quorlAudio.started })),
    frames: () => evaluate(() => window.Module && Module.quorlFrames ? { ...Module.quorlFrames } : null),
    locate: (line) => evaluate((l) => JSON.parse(Module.ccall('quorl_locate', 'string', ['string'], [l])), line),
    // Where a target is seen, and in which frame (both read between the same two frames).
    locateInFrame: (line) => evaluate((l) => ({ ...JSON.parse(Module.ccall('quorl_locate', 'string', ['string'], [l])),
                                                     frame: Module.quorlFrames.count }), line),
    // The write-back of the per-user folder to IndexedDB, once none is pending.
    writtenBack: () => evaluate(() => {
      const state = window.Module && Module.quorlUserData;
      return state && !state.pending ? { writes: state.writes, failures: state.failures } : null;
    }),
    stored: (key) => evaluate((k) => localStorage.getItem(k), key),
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
  const cryptoAt = await waitFor('the crypto modules', () => evaluate(() => window.quorlCryptoAt), 60000, 20).catch(() => 0);
  check('the crypto modules load after the first frame, not before it', cryptoAt > first,
        `first frame ${Math.round(first)} ms, crypto ${Math.round(cryptoAt)} ms`);
  const cover = await evaluate(() => document.getElementById('cover').className);
  check('the loading cover is gone once the game draws', cover === 'hidden', cover);
  const backing = await evaluate(() => {
    const c = document.getElementById('canvas');
    return { width: c.width, height: c.height, css: [c.clientWidth, c.clientHeight], ratio: devicePixelRatio };
  });
  check('the canvas fills the page with a backing store at CSS size x devicePixelRatio',
        backing.css[0] === phone.width && backing.css[1] === phone.height &&
        backing.width === phone.width * phone.deviceScaleFactor && backing.height === phone.height * phone.deviceScaleFactor,
        JSON.stringify(backing));
  const scroll = await evaluate(() => ({ x: document.documentElement.scrollWidth, y: document.documentElement.scrollHeight }));
  check('the page does not scroll', scroll.x <= phone.width && scroll.y <= phone.height, JSON.stringify(scroll));

  // 2. The board: the sockets' strip holds many colours that are not the page's background.
  await gameTimeAtLeast(0.6);
  const keep = async (name) => { if (shots) await page.screenshot({ path: path.join(shots, name) }); };
  await keep('web-board.png');
  // How much of the board's area is drawn: the share not of the page's background colour,
  // and how many colours there are.
  const boardSeen = async () => evaluate(async ({ png, box }) => {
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
  }, { png: (await page.screenshot({ type: 'png' })).toString('base64'), box: { x: 20, y: 150, w: 350, h: 500 } });
  const board = await boardSeen();
  const drawn = (b) => b.share > 0.8 && b.colours > 40;
  check('the board is drawn (board area mostly not background, many colours)', drawn(board), JSON.stringify(board));

  // The board uses the screen's height: below the play bar the rows are the board's (no band
  // of the background above it or below it), and the sockets sit right under the bar.
  const rowsOfBoard = async () => evaluate(async ({ png }) => {
    const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = canvas.getContext('2d');
    g.drawImage(bitmap, 0, 0);
    const data = g.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const sy = bitmap.height / innerHeight, rows = [];
    // The page's and the camera's backgrounds are the two dark blues; the board is neither.
    const background = (r, gg, b) => [[0x1b, 0x1f, 0x2a], [41, 51, 71]].some(([br, bg, bb]) =>
      Math.abs(r - br) + Math.abs(gg - bg) + Math.abs(b - bb) < 24);
    for (let y = 0; y < innerHeight; y++) {
      const row = Math.floor((y + 0.5) * sy) * bitmap.width * 4;
      let board = 0;
      for (let x = 0; x < bitmap.width; x++) if (!background(data[row + x * 4], data[row + x * 4 + 1], data[row + x * 4 + 2])) board++;
      rows.push(board / bitmap.width);
    }
    return rows;
  }, { png: (await page.screenshot({ type: 'png' })).toString('base64') });
  const barBottom = (await evaluate((n) => JSON.parse(Module.ccall('quorl_ui_rect', 'string', ['string'], [n])), 'PauseButton')).bottom;
  const rows = await rowsOfBoard();
  const firstBoardRow = rows.findIndex((share, y) => y >= barBottom && share > 0.9);
  const lastBoardRow = rows.length - 1 - [...rows].reverse().findIndex((share) => share > 0.9);
  const socketsAt = (await game.locate('at 0 tap-socket 0')).y;
  figures.band = { barBottom: Math.round(barBottom), above: firstBoardRow - Math.round(barBottom),
                   below: phone.height - 1 - lastBoardRow, socketsUnderBar: Math.round(socketsAt - barBottom) };
  // Above the sockets the wall keeps room for a lifted plug (it rises about 70 CSS px here), so it
  // never covers the play bar.
  check('the board fills the screen\'s height below the play bar (no empty band above or below) and its sockets sit under the bar',
        firstBoardRow >= 0 && figures.band.above <= 4 && figures.band.below <= 4 && figures.band.socketsUnderBar <= 120,
        `CSS px: ${JSON.stringify(figures.band)}`);

  // A lost WebGL context (a phone's browser loses it in sleep): blank while lost, the board
  // again once it is back, every mesh, texture and shader uploaded anew.
  await evaluate(() => {
    window.quorlLoseContext = document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context');
    window.quorlLoseContext.loseContext();
  });
  await waitFor('the loss to be seen', async () => lines.some((l) => l.includes('GL context was lost')), 10000).catch(() => null);
  await gameTimeAtLeast(((await game.frames()).gameTime) + 0.2);
  const whileLost = await boardSeen();
  await evaluate(() => window.quorlLoseContext.restoreContext());
  const back = await waitFor('the context back', async () => lines.includes('the GL context is back: drawing again'), 20000).catch(() => false);
  await gameTimeAtLeast(((await game.frames()).gameTime) + 0.3);
  const restored = await boardSeen();
  check('after a lost and restored context the board draws again', !drawn(whileLost) && back && drawn(restored),
        `lost ${JSON.stringify(whileLost)}, back ${back}, restored ${JSON.stringify(restored)}`);

  // Sound: suspended until the first tap, running after a tap whose touchend alone reaches the page.
  const silentAtStart = await game.audio();
  check('the audio context waits for a gesture', silentAtStart.states.length === 1 && silentAtStart.states[0] === 'suspended',
        JSON.stringify(silentAtStart));
  await evaluate(() => { window.quorlOnlyTouchEnd = true; });
  await page.touchscreen.tap(phone.width / 2, 12);
  await evaluate(() => { window.quorlOnlyTouchEnd = false; });
  const unlocked = await waitFor('the audio context to run', async () => {
    const a = await game.audio();
    return a.states[0] === 'running' ? a : null;
  }, 10000).catch(async () => game.audio());
  check('a tap seen only as touchend starts the sound', unlocked.states[0] === 'running', JSON.stringify(unlocked));

  // Paced by the display: one game frame per animation frame, whatever frame rate the game
  // asks for (a swap interval of 0 would move the loop onto setTimeout(0)).
  const paced = await framesOver(evaluate, 3000);
  check('over 3 s the game runs one frame per animation frame',
        paced.animationFrames > 0 && Math.abs(paced.frames - paced.animationFrames) <= 2, JSON.stringify(paced));

  // A notch: the page's safe-area variables set as a notched phone's browser would set the
  // insets (headless Chromium has none). The play bar's buttons move inside them.
  const barButtons = ['PlayBarLevel', 'PlayBarCoins', 'UndoButton', 'RestartButton'];
  const uiRect = (name) => evaluate((n) => JSON.parse(Module.ccall('quorl_ui_rect', 'string', ['string'], [n])), name);
  const notch = { top: 47, bottom: 34, left: 0, right: 0 };
  const unsafe = await uiRect('RestartButton');
  await evaluate((n) => { for (const side in n) document.documentElement.style.setProperty(`--quorl-safe-${side}`, `${n[side]}px`); }, notch);
  await waitFor('a frame with the insets', async () => (await uiRect('RestartButton')).top !== unsafe.top, 10000).catch(() => null);
  const bar = await Promise.all(barButtons.map(uiRect));
  const inside = (r) => !r.error && r.top >= notch.top - 0.5 && r.bottom <= phone.height - notch.bottom + 0.5 &&
                        r.left >= notch.left - 0.5 && r.right <= phone.width - notch.right + 0.5;
  check('with a notch the play bar\'s buttons lie inside the safe area (and under it without the insets)',
        unsafe.top < notch.top && bar.every(inside), `${JSON.stringify(unsafe)} -> ${JSON.stringify(bar)}`);

  // The screen stays on while a level is in play: a wake lock, let go of when the page is
  // hidden (the pending write-back goes then too) and asked for again when it is seen.
  const wakeLock = () => evaluate(() => !!(Module.quorlWakeLock && Module.quorlWakeLock.held));
  const lockedInPlay = await waitFor('a wake lock in play', wakeLock, 10000).catch(() => false);
  const writesBeforeHiding = (await game.writtenBack() || { writes: 0 }).writes;
  await evaluate(() => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  const hidden = await evaluate(() => ({ count: Module.quorlHidden, held: Module.quorlWakeLock.held }));
  const flushed = await waitFor('the write-back on hiding', async () => {
    const state = await game.writtenBack();
    return state && state.writes > writesBeforeHiding ? state : null;
  }, 30000, 20).catch(() => null);
  await evaluate(() => {
    delete document.visibilityState;
    document.dispatchEvent(new Event('visibilitychange'));
  });
  const lockedAgain = await waitFor('the wake lock again', wakeLock, 10000).catch(() => false);
  check('a wake lock is held in play, let go of on hiding (which writes back the saved files) and held again when seen',
        lockedInPlay && hidden.count === 1 && !hidden.held && flushed !== null && lockedAgain,
        `in play ${lockedInPlay}, hidden ${JSON.stringify(hidden)}, write-back ${JSON.stringify(flushed)}, again ${lockedAgain}`);

  // The pause menu and the level map keep inside the safe area too, centred in it (their
  // backdrops still cover the screen); while either is open the screen may sleep: the pause
  // menu lets go of the wake lock and Resume takes it again.
  await gameTimeAtLeast(1.5);  // play begins 0.5 s in
  const safeMiddle = (notch.top + phone.height - notch.bottom) / 2;
  const shown = (name) => waitFor(`${name} on screen`, async () => { const r = await uiRect(name); return r.error ? null : r; }, 20000)
    .catch(() => ({ error: `${name} not shown` }));
  const centred = (r) => !r.error && Math.abs((r.top + r.bottom) / 2 - safeMiddle) < 1;
  await touch('tap-ui PauseButton');
  const pausePanel = await shown('PausePanel');
  const pauseButtons = await Promise.all(['ResumeButton', 'PauseSettingsButton', 'PauseThemeButton', 'PauseLevelMapButton', 'SkipButton'].map(uiRect));
  const letGoWhenPaused = await waitFor('the wake lock let go of in the pause menu', async () => !(await wakeLock()), 10000).catch(() => false);
  await touch('tap-ui PauseLevelMapButton');
  const mapPanel = await shown('LevelMapPanel');
  const mapButtons = await Promise.all(['LevelTile0', 'LevelTile28', 'LevelMapCloseButton'].map(uiRect));
  const heldInMap = await wakeLock();
  await touch('tap-ui LevelMapCloseButton');
  await waitFor('the level map closed', async () => !!(await uiRect('LevelMapPanel')).error, 20000).catch(() => null);
  await touch('tap-ui ResumeButton');
  const heldAfterResume = await waitFor('the wake lock after Resume', wakeLock, 10000).catch(() => false);
  check('with a notch the pause menu and the level map are centred in the safe area with their buttons inside it',
        centred(pausePanel) && centred(mapPanel) && [...pauseButtons, ...mapButtons].every(inside),
        `safe middle ${safeMiddle}: pause ${JSON.stringify(pausePanel)}, map ${JSON.stringify(mapPanel)}, ` +
          `buttons ${JSON.stringify([...pauseButtons, ...mapButtons].filter((r) => !inside(r)))} outside`);
  check('the pause menu lets go of the wake lock (the level map too) and Resume takes it again',
        letGoWhenPaused && !heldInMap && heldAfterResume,
        `paused ${letGoWhenPaused}, held in the map ${heldInMap}, after Resume ${heldAfterResume}`);

  // 3. A wrong move taken back: rope 1 to socket 5, then Undo on the play bar; the plug is
  // seen where it was, and the board still frees as from the start (step 4).
  const plugBefore = await game.locate('at 0 tap-plug 1');
  await touch('tap-plug 1');
  await waitFor('rope 1 lifted', async () => count('OnRodPluggerClicked: Plug1') >= 1, 120000);
  await gameTimeAtLeast(((await game.frames()).gameTime) + 0.5);
  await touch('tap-socket 5');
  await gameTimeAtLeast(((await game.frames()).gameTime) + 1.0);  // seated, its plug still
  const plugMoved = await game.locate('at 0 tap-plug 1');
  // The hint for that board is what `levelgen hint --level 0 --from 1:5` gives: rope 1 back to
  // socket 1 (the same search, compiled for the browser).
  await touch('tap-ui HintButton');
  const hinted = await waitFor('the hint', async () => lines.some((l) => l.startsWith('@LOG Hint: ')), 60000).catch(() => false);
  const searched = lines.find((l) => l.startsWith('Hint searched')) || '';
  check('the hint on the play bar gives the move of a shortest solution (1:1 after 1:5)',
        hinted && count('@LOG Hint: 1:1') === 1, `${lines.filter((l) => l.startsWith('@LOG Hint')).join(' | ')}; ${searched}`);
  await touch('tap-ui UndoButton');
  const undone = await waitFor('the undo', async () => count('@LOG Undo: 0') === 1, 120000).catch(() => false);
  const plugAfter = await game.locate('at 0 tap-plug 1');
  check('Undo on the play bar takes the move back: the plug is where it was',
        undone && Math.abs(plugMoved.x - plugBefore.x) > 20 &&
          Math.abs(plugAfter.x - plugBefore.x) < 0.5 && Math.abs(plugAfter.y - plugBefore.y) < 0.5,
        `${lines.filter((l) => l.startsWith('@LOG Undo')).join(' | ')}; ` +
          `${JSON.stringify(plugBefore)} -> ${JSON.stringify(plugMoved)} -> ${JSON.stringify(plugAfter)}`);

  // 4. Level 0 by touch: lift the plug of rope 0, seat it in socket 0.
  const soundsBeforeLift = (await game.audio()).started;
  await touch('tap-plug 0');
  await waitFor('the plug to be lifted', async () => count('OnRodPluggerClicked: Plug0') >= 1, 120000);
  await gameTimeAtLeast(((await game.frames()).gameTime) + 0.5);
  const lifted = await game.audio();
  check('lifting a plug plays a sound', lifted.started > soundsBeforeLift && lifted.states[0] === 'running',
        `${lifted.started - soundsBeforeLift} sounds started, ${JSON.stringify(lifted.states)}`);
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
  check('the well-done menu lets the screen sleep (no wake lock)', !(await wakeLock()));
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
  const written = await evaluate(() => Module.ccall('quorl_write_user_file', 'number', ['string', 'string'],
                                                         ['browser-test.txt', 'kept across reloads']));
  const writeBackStart = Date.now();
  const writtenBack = await waitFor('the write-back to IndexedDB', game.writtenBack, 120000, 20).catch(() => null);
  figures.writeBackMs = Date.now() - writeBackStart;

  // The sound switch, off for the next visit (its record file, as the settings menu writes it).
  await evaluate(() => Module.ccall('quorl_write_user_file', 'number', ['string', 'string'],
                                         ['(AudioSettingData).tavi', '{"isAudio":false}']));
  await waitFor('the write-back of the sound switch', game.writtenBack, 120000, 20).catch(() => null);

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
  const kept = await evaluate(() => Module.ccall('quorl_read_user_file', 'string', ['string'], ['browser-test.txt']));
  check('a file of the per-user folder is read back after a reload',
        written === 1 && writtenBack && writtenBack.failures === 0 && kept === 'kept across reloads',
        `${JSON.stringify(kept)}; write-back before the reload: ${JSON.stringify(writtenBack)}`);

  // With the sound switched off a plug lifts in silence.
  await gameTimeAtLeast(1.5);
  const liftsBefore = count('OnRodPluggerClicked: Plug0');
  const soundsBeforeMute = (await game.audio()).started;
  await touch('tap-plug 0');
  const mutedLift = await waitFor('a plug lifted with the sound off', async () => count('OnRodPluggerClicked: Plug0') > liftsBefore, 60000).catch(() => false);
  await gameTimeAtLeast(((await game.frames()).gameTime) + 0.5);
  const muted = await game.audio();
  check('with the sound switch off a plug lifts in silence', mutedLift && muted.started === soundsBeforeMute,
        `${muted.started - soundsBeforeMute} sounds started`);

  // 8. Entries of the saved files damaged in IndexedDB (a text, a number, null where a file's
  // record belongs) are each kept aside as a file with a warning, as damaged files are on the
  // desktop, and the records start from their defaults.
  await waitFor('no write-back pending', () => evaluate(() => !Module.quorlUserData || !Module.quorlUserData.pending),
                120000, 20);
  const damage = { '(VibrationSettingData).tavi': '{"isVibrate":false}', '(AudioSettingData).tavi': 7,
                   'browser-test.txt': null };
  const folder = await evaluate(async (entries) => {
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
    const copy = await evaluate((n) => Module.ccall('quorl_read_user_file', 'string', ['string'], [n]), `${name}.corrupt`);
    check(`a damaged entry (${value === null ? 'null' : typeof value}) is kept aside with one warning`,
          warned.length === 1 && copy === (typeof value === 'string' ? value : JSON.stringify(value)),
          `${JSON.stringify(copy)}; ${afterDamage.filter((l) => l.includes('damaged')).join(' | ')}`);
  }
  const vibrationNow = await evaluate(() => Module.ccall('quorl_read_user_file', 'string', ['string'], ['(VibrationSettingData).tavi']));
  // The record is written with its defaults when it is first opened (a freed rope asks it).
  check('the damaged record starts again from its defaults', vibrationNow === '' || vibrationNow === '{"isVibrate":true}',
        JSON.stringify(vibrationNow));

  // Turned on its side, the phone is asked to be turned back upright.
  const turnShown = () => evaluate(() => getComputedStyle(document.getElementById('turn')).display !== 'none');
  const uprightNoNotice = !(await turnShown());
  await page.setViewportSize({ width: phone.height, height: phone.width });
  const sidewaysNotice = await turnShown();
  await page.setViewportSize({ width: phone.width, height: phone.height });
  check('in landscape the page asks to turn the phone upright (and not in portrait)', uprightNoNotice && sidewaysNotice);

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

  // 10. An installed web app that plays offline: a profile of its own (an ordinary new context
  // counts as incognito, where nothing is installable), served by a server of its own.
  await offline();

  check('the pages raised no console error', errors.length === 0, errors.join(' | '));
} catch (error) {
  check('the browser run completed', false, error.stack || String(error));
} finally {
  await browser.close();
  stopServer();
}
console.log(`figures: board band below the play bar ${JSON.stringify(figures.band)} (CSS px); installability errors ${figures.installabilityErrors}; time to first frame ${figures.firstFrameMs} ms; write-back of a file ${figures.writeBackMs} ms; frame time with the board in play ` +
            `${figures.frameCpuMs} ms of script per frame, ${figures.frameWallMs} ms per frame (headless Chromium, SwiftShader, ` +
            `${phone.width}x${phone.height} at devicePixelRatio ${phone.deviceScaleFactor})`);
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
