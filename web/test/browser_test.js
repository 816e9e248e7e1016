// The web page in a real browser: headless Chromium, driven with puppeteer-core, converts a
// table of images through the page as a user would (the file chosen, the settings set by
// keyboard, the download link clicked) and every result is held against the native command
// line's: the downloaded bytes equal its output byte for byte, the preview's pixels are the
// palette colours of its indices (its --preview), a refused image shows its reason and the
// next one converts. No request may leave the page's own origin: every other address goes
// to a recording proxy of this test. scripts/test.d/web.sh runs it:
//
//   node browser_test.js   with the environment
//     ZADSPLASH_SITE_URL    the served page (scripts/serve-web.sh)
//     ZADSPLASH_NATIVE      the native zadsplash program
//     ZADSPLASH_CHROMIUM    the browser
//     ZADSPLASH_NODE_MODULES where npm ci put puppeteer-core
//     ZADSPLASH_ARTIFACTS   a folder for the screenshots and the downloads
//     ZADSPLASH_SOURCE      the top of the checkout (the images)
'use strict';
const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');

const env = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (scripts/test.d/web.sh sets it)`);
  return value;
};
const siteUrl = env('ZADSPLASH_SITE_URL');
const native = env('ZADSPLASH_NATIVE');
const source = env('ZADSPLASH_SOURCE');
const artifacts = env('ZADSPLASH_ARTIFACTS');
const puppeteer = require(path.join(env('ZADSPLASH_NODE_MODULES'), 'puppeteer-core'));

const realworld = (name) => path.join(source, 'tests/data/realworld', name);
const regression = (name) => path.join(source, 'tests/data/regressions', name);
const Forms = { hex: 'hex', bin: 'binary', c: 'source' };

// The options that the library's exports cannot take yet: the page refuses each in words
// ("option fit is not available in this build"). When the binding passes one on, it leaves
// this list and its rows below compare bytes with the command line like every other row.
const WaitingForExports = ['fit', 'fill', 'resize', 'rotate', 'flip', 'dither', 'ditherStrength', 'background',
  'maxSize'];

// One row per conversion, in this order (a refused image is followed by one that converts).
// options: the API's; the page's controls are set to them. cli: the command line's options
// for the same result (null where it has none).
const Rows = [
  { image: path.join(source, 'examples/splash.png'), options: {}, cli: [] },
  { image: path.join(source, 'examples/splash.png'), options: { form: 'bin' }, cli: [] },
  { image: path.join(source, 'examples/splash.png'), options: { form: 'c' }, cli: [] },
  { image: path.join(source, 'examples/splash.png'), options: { form: 'c', name: 'boot_logo' }, cli: ['--name', 'boot_logo'] },
  { image: realworld('bmp_im_v3_24.bmp'), options: { form: 'bin' }, cli: [] },
  { image: realworld('bmp_im_v5_8rle.bmp'), options: {}, cli: [] },
  { image: realworld('bmp_gm_v4_32alpha.bmp'), options: { form: 'c' }, cli: [] },
  { image: realworld('png_im_pal8_alphas.png'), options: { form: 'bin' }, cli: [] },
  { image: realworld('png_im_interlaced_rgba16.png'), options: {}, cli: [] },
  { image: regression('png-cut-inside-idat.png'), options: {}, cli: [] },
  { image: realworld('jpg_cjpeg_420_17x13.jpg'), options: { form: 'bin' }, cli: [] },
  { image: realworld('jpg_cjpeg_progressive.jpg'), options: {}, cli: [] },
  { image: realworld('jpg_gm_cmyk.jpg'), options: {}, cli: [] },
  { image: realworld('jpg_cjpeg_arith_prog.jpg'), options: { form: 'c' }, cli: [] },
  { image: regression('jpeg-tables-only.jpg'), options: { form: 'bin' }, cli: [] },
  { image: realworld('gif_pil_transparent.gif'), options: {}, cli: [] },
  { image: realworld('gif_im_interlaced.gif'), options: { form: 'bin' }, cli: [] },
  { image: realworld('gif_hand_clipped.gif'), options: { form: 'c' }, cli: [] },
  { image: realworld('webp_cwebp_lossy.webp'), options: {}, cli: [] },
  { image: realworld('webp_cwebp_alpha.webp'), options: { form: 'bin' }, cli: [] },
  { image: realworld('webp_ff_anim.webp'), options: { form: 'c' }, cli: [] },
  { image: path.join(source, 'tests/data/regressions/README.md'), options: {}, cli: [] },
  { image: regression('bmp-header-cut.bmp'), options: {}, cli: [] },
  { image: realworld('bmp_pbm_os2_4.bmp'), options: {}, cli: [] },
  // The preparation of the picture: one row each.
  { image: realworld('png_gm_rgba.png'), options: { fit: '320x240' }, cli: ['--fit', '320x240'] },
  { image: realworld('png_gm_rgba.png'), options: { fill: '480x272' }, cli: null },
  { image: realworld('png_gm_rgba.png'), options: { resize: '800x480', form: 'bin' }, cli: ['--resize', '800x480'] },
  { image: realworld('png_gm_rgba.png'), options: { rotate: 90 }, cli: null },
  { image: realworld('png_gm_rgba.png'), options: { flip: 'horizontal' }, cli: null },
  { image: realworld('jpg_pil_444_exif.jpg'), options: { dither: 'fs' }, cli: ['--dither', 'fs'] },
  { image: realworld('png_gm_rgba.png'), options: { dither: 'none' }, cli: ['--dither', 'none'] },
  { image: realworld('png_gm_rgba.png'), options: { dither: 'fs', ditherStrength: 50 }, cli: null },
  { image: realworld('png_gm_rgba.png'), options: { background: '#336699' }, cli: ['--background', '#336699'] },
  { image: realworld('png_gm_rgba.png'), options: { maxSize: '64K' }, cli: ['--max-size', '64K'] },
  { image: path.join(source, 'examples/splash.png'), options: { form: 'hex' }, cli: [] },
];

// --- the native reference ------------------------------------------------------------------
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'zadsplash-web-test-'));

// What the command line does with the row: { output, preview } or { reason }.
function nativeResult(row, index) {
  const form = row.options.form || 'hex';
  const output = path.join(scratch, `native-${index}.${form}`);
  const preview = path.join(scratch, `native-${index}.png`);
  const run = childProcess.spawnSync(native,
    ['convert', row.image, '-o', output, '-f', Forms[form], '--preview', preview, '-q', ...row.cli],
    { encoding: 'utf8' });
  if (run.status === 0) return { output: fs.readFileSync(output), preview: fs.readFileSync(preview) };
  // "zadsplash convert: IMAGE: REASON"
  const prefix = `zadsplash convert: ${row.image}: `;
  const line = run.stderr.trim();
  assert.ok(line.startsWith(prefix), `unexpected message of the command line: ${line}`);
  return { reason: line.slice(prefix.length) };
}

// --- the recording proxies: every address but the loopback one goes to one of them ------
// One serves the page's browser context, so that whatever reaches it was asked for by the
// page or its workers; the other the rest of the browser (its own services), so that nothing
// leaves the machine either way. Both refuse every request. Chromium never sends loopback
// addresses, the page's own among them, through a proxy.
function startProxy(log) {
  const proxy = http.createServer((request, response) => {
    log.push(`${request.method} ${request.url}`);
    response.writeHead(403);
    response.end();
  });
  proxy.on('clientError', (error, socket) => socket.destroy());
  proxy.on('connect', (request, socket) => {
    socket.on('error', () => socket.destroy());
    log.push(`CONNECT ${request.url}`);
    socket.end('HTTP/1.1 403 Forbidden\r\n\r\n');
  });
  return new Promise((resolve) => proxy.listen(0, '127.0.0.1', () => resolve(proxy)));
}

// --- driving the page ----------------------------------------------------------------------
async function setControls(page, options) {
  // By keyboard, as a user without a mouse would: focus, then keys.
  await page.focus(`input[name="form"][value="${options.form || 'hex'}"]`);
  await page.keyboard.press('Space');
  await page.$eval('#name', (input) => { input.value = ''; });
  if (options.name) {
    await page.focus('#name');
    await page.keyboard.type(options.name);
  }
  const geometry = ['fit', 'fill', 'resize'].find((option) => options[option]);
  await page.select('#screen', geometry ? 'custom' : '');
  if (geometry) {
    const [width, height] = options[geometry].split('x');
    for (const [id, value] of [['#screen-width', width], ['#screen-height', height]]) {
      await page.$eval(id, (input) => { input.value = ''; });
      await page.type(id, value);
    }
  }
  await page.focus(`input[name="geometry"][value="${geometry || 'fit'}"]`);
  await page.keyboard.press('Space');
  await page.select('#rotate', String(options.rotate || 0));
  await page.select('#flip', options.flip || '');
  await page.select('#dither', options.dither || '');
  await page.$eval('#strength', (range, value) => {
    range.value = String(value);
    range.dispatchEvent(new Event('input', { bubbles: true }));
  }, options.ditherStrength === undefined ? 100 : options.ditherStrength);
  const useBackground = Boolean(options.background);
  if ((await page.$eval('#use-background', (box) => box.checked)) !== useBackground) {
    await page.focus('#use-background');
    await page.keyboard.press('Space');
  }
  await page.$eval('#background', (input, value) => {
    input.value = value.toLowerCase();
    input.dispatchEvent(new Event('change', { bubbles: true }));
  }, options.background || '#000000');
  await page.$eval('#budget', (input) => { input.value = ''; });
  if (options.maxSize) await page.type('#budget', options.maxSize);
}

// Waits until the conversions that the last actions started have all ended.
async function settled(page, before) {
  await page.waitForFunction((count) => document.body.dataset.state !== 'busy' &&
    Number(document.body.dataset.finished) > count, { timeout: 60000 }, before);
}

async function convertRow(page, downloads, row) {
  await setControls(page, row.options);
  // Settings changed before an image is chosen convert the previous image: let them end.
  await new Promise((resolve) => setTimeout(resolve, 450));
  await page.waitForFunction(() => document.body.dataset.state !== 'busy');
  const before = Number(await page.$eval('body', (body) => body.dataset.finished));
  const input = await page.$('#file');
  await input.evaluate((element) => { element.value = ''; });
  await input.uploadFile(row.image);
  await settled(page, before);
  const state = await page.$eval('body', (body) => body.dataset.state);
  const problem = await page.$eval('#problem', (p) => (p.hidden ? '' : p.textContent));
  if (state !== 'done') return { problem };
  const download = downloads.next();
  await page.focus('#download');
  await page.keyboard.press('Enter');
  const { file, suggested } = await download;
  return { output: fs.readFileSync(file), suggested, problem };
}

// The preview canvas against the native preview PNG: each opaque pixel the same colour,
// each transparent one a checkerboard grey.
async function previewDifferences(page, previewPng) {
  return page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }),
      { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const canvas = document.getElementById('preview');
    if (canvas.width !== bitmap.width || canvas.height !== bitmap.height) {
      return [`size ${canvas.width} x ${canvas.height}, native ${bitmap.width} x ${bitmap.height}`];
    }
    const reference = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
    reference.drawImage(bitmap, 0, 0);
    const want = reference.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const got = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const differences = [];
    for (let i = 0; i < want.length && differences.length < 5; i += 4) {
      const x = (i / 4) % bitmap.width;
      const y = Math.floor(i / 4 / bitmap.width);
      const checker = ((x >> 2) + (y >> 2)) & 1 ? 0x99 : 0xCC;
      const expected = want[i + 3] === 0 ? [checker, checker, checker] : [want[i], want[i + 1], want[i + 2]];
      if (got[i] !== expected[0] || got[i + 1] !== expected[1] || got[i + 2] !== expected[2]) {
        differences.push(`(${x}, ${y}): ${got.slice(i, i + 3)} instead of ${expected}`);
      }
    }
    return differences;
  }, previewPng.toString('base64'));
}

// Downloads through the browser's own download path: each ends as a file named by its id.
function watchDownloads(session, folder) {
  const started = new Map();
  let waiting = null;
  session.on('Browser.downloadWillBegin', (event) => started.set(event.guid, event.suggestedFilename));
  session.on('Browser.downloadProgress', (event) => {
    if (event.state === 'completed' && waiting) {
      const done = waiting;
      waiting = null;
      done.resolve({ file: path.join(folder, event.guid), suggested: started.get(event.guid) });
    } else if (event.state === 'canceled' && waiting) {
      waiting.reject(new Error('the download was cancelled'));
      waiting = null;
    }
  });
  return {
    next() {
      return new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error('no download within 30 s')), 30000);
        const settle = (then) => (value) => {
          clearTimeout(timer);
          then(value);
        };
        waiting = { resolve: settle(resolve), reject: settle(reject) };
      });
    },
  };
}

function expectedName(row) {
  const stem = path.basename(row.image).replace(/\.[^.]*$/, '').replace(/[^A-Za-z0-9._-]+/g, '_');
  return `${stem}.${row.options.form || 'hex'}`;
}

async function main() {
  const started = Date.now();
  const pageForeign = [];
  const browserForeign = [];
  const pageProxy = await startProxy(pageForeign);
  const browserProxy = await startProxy(browserForeign);
  const downloadsFolder = path.join(artifacts, 'downloads');
  fs.rmSync(downloadsFolder, { recursive: true, force: true });
  fs.mkdirSync(downloadsFolder, { recursive: true });
  const profile = path.join(scratch, 'profile');
  const args = ['--headless', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-first-run', '--no-default-browser-check', `--user-data-dir=${profile}`,
    // The browser's own look-ups of form fields and of the time, which are not the page's.
    '--disable-features=AutofillServerCommunication,NetworkTimeServiceQuerying',
    `--proxy-server=http://127.0.0.1:${browserProxy.address().port}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: env('ZADSPLASH_CHROMIUM'), args, headless: true });
  const failures = [];
  let passed = 0;
  const check = (name, fn) => {
    try {
      fn();
      passed += 1;
    } catch (error) {
      failures.push(`${name}: ${error.message}`);
    }
  };
  try {
    const context = await browser.createBrowserContext(
      { proxyServer: `http://127.0.0.1:${pageProxy.address().port}` });
    const session = await browser.target().createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allowAndName', downloadPath: downloadsFolder,
      browserContextId: context.id, eventsEnabled: true });
    const downloads = watchDownloads(session, downloadsFolder);
    const page = await context.newPage();
    await page.setViewport({ width: 1200, height: 1000 });
    const origin = new URL(siteUrl).origin;
    const seen = [];
    page.on('request', (request) => seen.push(request.url()));
    const consoleErrors = [];
    page.on('pageerror', (error) => consoleErrors.push(error.message));
    await page.goto(siteUrl, { waitUntil: 'load' });
    await page.waitForFunction(() => document.getElementById('version').textContent !== '', { timeout: 30000 });

    for (const [index, row] of Rows.entries()) {
      const name = `${path.basename(row.image)} ${JSON.stringify(row.options)}`;
      const waiting = Object.keys(row.options).filter((option) => WaitingForExports.includes(option));
      const got = await convertRow(page, downloads, row);
      if (waiting.length > 0) {
        check(name, () => assert.strictEqual(got.problem,
          `${path.basename(row.image)}: option ${waiting[0]} is not available in this build`));
        continue;
      }
      if (row.cli === null) {
        check(name, () => assert.fail('the row has no command line to compare with: give it its cli options'));
        continue;
      }
      const want = nativeResult(row, index);
      if (want.reason !== undefined) {
        check(name, () => assert.strictEqual(got.problem, `${path.basename(row.image)}: ${want.reason}`));
        continue;
      }
      check(name, () => {
        assert.ok(got.output, `not converted: ${got.problem}`);
        assert.strictEqual(got.suggested, expectedName(row), 'the download\'s name');
        assert.ok(got.output.equals(want.output), `the download (${got.output.length} bytes) differs from the ` +
          `command line's output (${want.output.length} bytes)`);
      });
      if (got.output) {
        const differences = await previewDifferences(page, want.preview);
        check(`${name} preview`, () => assert.deepStrictEqual(differences, []));
      }
    }

    // The API as another page embeds it: its palette, and refusals in words.
    const api = await page.evaluate(async () => {
      const palette = await window.zadsplash.palette();
      const refusal = (promise) => promise.then(() => 'converted', (error) => error.message);
      return {
        paletteLength: palette.length,
        firstEntries: Array.from(palette.slice(0, 6)),
        greys: Array.from(palette.slice(232 * 3, 248 * 3)).filter((_, i) => i % 3 === 0),
        notBytes: await refusal(window.zadsplash.convert('not bytes')),
        badForm: await refusal(window.zadsplash.convert(new Uint8Array([1]), { form: 'png' })),
        badName: await refusal(window.zadsplash.convert(new Uint8Array([1]), { form: 'c', name: '9lives' })),
        nameNotC: await refusal(window.zadsplash.convert(new Uint8Array([1]), { name: 'logo' })),
        unknown: await refusal(window.zadsplash.convert(new Uint8Array([1]), { colours: 16 })),
        empty: await refusal(window.zadsplash.convert(new Uint8Array(0))),
      };
    });
    check('palette()', () => {
      assert.strictEqual(api.paletteLength, 248 * 3);
      assert.deepStrictEqual(api.firstEntries, [0, 0, 0, 0xBF, 0, 0]);
      assert.deepStrictEqual(api.greys, Array.from({ length: 16 }, (_, i) => i * 0x11));
    });
    check('API refusals', () => assert.deepStrictEqual(
      [api.notBytes, api.badForm, api.badName, api.nameNotC, api.unknown, api.empty], [
        'the image must be a Uint8Array of the image file',
        "form takes one of 'c', 'bin', 'hex', not 'png'",
        "name takes a C identifier of 1 to 52 letters, digits and '_', not starting with a digit",
        'name applies to C source only',
        "unknown option 'colours'",
        'the content is not a BMP, JPEG, PNG, GIF or WebP image',
      ]));

    // The last row converted the bundled example: the page as the README shows it, and at
    // a phone's width, where nothing may stick out sideways.
    await page.evaluate(() => {
      document.activeElement.blur();
      window.scrollTo(0, 0);
    });
    await page.screenshot({ path: path.join(artifacts, 'page.png') });
    await page.setViewport({ width: 390, height: 844 });
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    check('readable at phone width', () => assert.ok(overflow <= 0, `${overflow} pixels wider than the screen`));
    await page.screenshot({ path: path.join(artifacts, 'page-phone.png'), fullPage: true });

    check('no request outside the page\'s origin', () => {
      // The requests seen include the worker's, the module among them: the list is the page's.
      assert.ok(seen.includes(`${origin}/zadsplash-wasm.wasm`), `the module's request was not seen: ${seen}`);
      const outside = seen.filter((url) => !url.startsWith(`${origin}/`) && !url.startsWith('blob:') &&
        !url.startsWith('data:'));
      assert.deepStrictEqual([...outside, ...pageForeign], []);
    });
    check('no script error on the page', () => assert.deepStrictEqual(consoleErrors, []));
  } finally {
    await browser.close();
    pageProxy.close();
    browserProxy.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
  for (const failure of failures) console.log(`FAILED ${failure}`);
  if (browserForeign.length > 0) {
    console.log(`(the browser's own services asked for ${browserForeign.length} outside addresses, all refused)`);
  }
  console.log(`web page: ${Rows.length} rows in ${((Date.now() - started) / 1000).toFixed(1)} s; screenshots in ${artifacts}`);
  console.log(`${passed} passed, ${failures.length} failed`);
  process.exitCode = failures.length === 0 ? 0 : 1;
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
