// The web page in a real browser: headless Chromium, driven with puppeteer-core, converts a
// table of images and options through the page as a user would (the file chosen, the
// settings set by keyboard, the download link clicked) and every result is held against the
// native command line's with the same options: the downloaded bytes equal its output byte
// for byte, the preview's pixels are the palette colours of its indices (its --preview), the
// record's size, the budget left, the dither used and the warning are its summary's, a
// refused image shows its reason and the next one converts; the API refuses options in the
// command line's words. No request may leave the page's own origin: every other address
// goes to a recording proxy of this test. scripts/test.d/web.sh runs it:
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
// One row per conversion, in this order (a refused image is followed by one that converts).
// options: the API's; the page's controls are set to them, and the command line is given
// the same options by the API's rule (commandLine below).
const splash = path.join(source, 'examples/splash.png');
const Rows = [
  { image: splash, options: {} },
  { image: splash, options: { form: 'bin' } },
  { image: splash, options: { form: 'c' } },
  { image: splash, options: { form: 'c', name: 'boot_logo' } },
  { image: realworld('bmp_im_v3_24.bmp'), options: { form: 'bin' } },
  { image: realworld('bmp_im_v5_8rle.bmp'), options: {} },
  { image: realworld('bmp_gm_v4_32alpha.bmp'), options: { form: 'c' } },
  { image: realworld('png_im_pal8_alphas.png'), options: { form: 'bin' } },
  { image: realworld('png_im_interlaced_rgba16.png'), options: {} },
  { image: regression('png-cut-inside-idat.png'), options: {} },
  { image: realworld('jpg_cjpeg_420_17x13.jpg'), options: { form: 'bin' } },
  { image: realworld('jpg_cjpeg_progressive.jpg'), options: {} },
  { image: realworld('jpg_gm_cmyk.jpg'), options: {} },
  { image: realworld('jpg_cjpeg_arith_prog.jpg'), options: { form: 'c' } },
  { image: regression('jpeg-tables-only.jpg'), options: { form: 'bin' } },
  { image: realworld('gif_pil_transparent.gif'), options: {} },
  { image: realworld('gif_im_interlaced.gif'), options: { form: 'bin' } },
  { image: realworld('gif_hand_clipped.gif'), options: { form: 'c' } },
  { image: realworld('webp_cwebp_lossy.webp'), options: {} },
  { image: realworld('webp_cwebp_alpha.webp'), options: { form: 'bin' } },
  { image: realworld('webp_ff_anim.webp'), options: { form: 'c' } },
  { image: path.join(source, 'tests/data/regressions/README.md'), options: {} },
  { image: regression('bmp-header-cut.bmp'), options: {} },
  { image: realworld('bmp_pbm_os2_4.bmp'), options: {} },
  // The preparation of the picture: the screen presets and a custom size, each way of
  // meeting the screen, the orientations, every dither mode, the background.
  { image: splash, options: { fit: '320x240' } },
  { image: splash, options: { fill: '480x272', scaleFilter: 'nearest', form: 'bin' } },
  { image: splash, options: { resize: '100x60', form: 'c', name: 'boot_logo' } },
  { image: realworld('jpg_cjpeg_progressive.jpg'), options: { fill: '800x480', form: 'c' } },
  { image: realworld('jpg_cjpeg_progressive.jpg'), options: { fit: '320x240', noUpscale: true, form: 'bin' } },
  { image: splash, options: { rotate: 90, flip: 'h' } },
  { image: realworld('png_gm_rgba.png'), options: { rotate: 270, flip: 'hv', fit: '40x30', form: 'c' } },
  { image: realworld('gif_pil_transparent.gif'), options: { rotate: 180, flip: 'v', form: 'bin' } },
  { image: realworld('jpg_pil_444_exif.jpg'), options: { dither: 'fs' } },
  { image: realworld('png_gm_rgba.png'), options: { dither: 'none', form: 'bin' } },
  { image: splash, options: { dither: 'ordered', ditherStrength: 50, form: 'c' } },
  { image: splash, options: { dither: 'fs', ditherStrength: 60, form: 'bin' } },
  { image: splash, options: { dither: 'auto', maxSize: '9K' } },
  { image: splash, options: { fit: '480x272', background: '#2080F0', form: 'bin' } },
  { image: realworld('png_gm_rgba.png'), options: { background: '#336699', form: 'c' } },
  // Refusals by the library: a budget too small for the record, or for every dither, and
  // a screen of more pixels than a bitmap holds; the next image still converts.
  { image: splash, options: { maxSize: '4K' } },
  { image: realworld('png_gm_rgba.png'), options: { maxSize: '64K', form: 'bin' } },
  { image: splash, options: { dither: 'auto', maxSize: '1K', form: 'c' } },
  { image: splash, options: { fit: '20000x20000' } },
  // The bundled example as the README's screenshot shows it.
  { image: splash, options: { fit: '480x272', background: '#000033', dither: 'auto', maxSize: '12K' } },
];

// Options refused before anything is converted, each in the command line's words for the
// same options (the option named as the API names it).
const RefusedOptions = [
  { form: 'png' },
  { form: 'c', name: '9lives' },
  { name: 'logo' },
  { fit: '320x240', fill: '320x240' },
  { resize: '0x10' },
  { fit: '40000x40000' },
  { dither: 'default' },
  { ditherStrength: 50 },
  { dither: 'none', ditherStrength: 50 },
  { dither: 'fs', ditherStrength: 101 },
  { rotate: 45 },
  { flip: 'horizontal' },
  { noUpscale: true, resize: '5x5' },
  { scaleFilter: 'nearest' },
  { fit: '5x5', scaleFilter: 'cubic' },
  { background: 'blue' },
  { maxSize: '0' },
  { maxSize: '2G' },
];

// The command line's options for the API's: each option's name from camelCase to the long
// option's, a switch given by true; the form is --format's.
function commandLine(options) {
  const args = [];
  for (const [key, value] of Object.entries(options)) {
    const option = key === 'form' ? '--format' : `--${key.replace(/[A-Z]/g, (letter) => `-${letter.toLowerCase()}`)}`;
    args.push(...(value === true ? [option] : [option, String(value)]));
  }
  return args;
}

// The command line's words about an option, as the API words them: "--dither-strength
// needs --dither fs" as "ditherStrength needs dither fs".
const apiWords = (words) => words.replace(/--([a-z][a-z-]*)/g,
  (_, option) => option.replace(/-([a-z])/g, (__, letter) => letter.toUpperCase()));

// --- the native reference ------------------------------------------------------------------
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'zadsplash-web-test-'));

// What the command line does with the row: { output, preview, summary } or { reason }, and
// its warning ('' for none). The summary's figures: the record's bytes, the dither used and
// what is left of the budget, in the page's words.
function nativeResult(row, index) {
  const form = row.options.form || 'hex';
  const output = path.join(scratch, `native-${index}.${form}`);
  const preview = path.join(scratch, `native-${index}.png`);
  const run = childProcess.spawnSync(native,
    ['convert', row.image, '-o', output, '--preview', preview, ...commandLine(row.options)], { encoding: 'utf8' });
  const lines = run.stderr.split('\n').filter((line) => line !== '');
  // "zadsplash convert: warning: IMAGE: WHAT"
  const warningPrefix = `zadsplash convert: warning: ${row.image}: `;
  const warnings = lines.filter((line) => line.startsWith(warningPrefix));
  const warning = warnings.map((line) => line.slice(warningPrefix.length)).join('');
  if (run.status === 0) {
    // "... N bytes encoded against ...; dither fs 64 (auto); record R bytes, L of B left; preview P"
    const summary = run.stdout.trim();
    const encoded = /, ([0-9]+) bytes encoded against /.exec(summary);
    const dither = /; dither ([^;]+)/.exec(summary);
    const budget = /; record [0-9]+ bytes, ([0-9]+) of ([0-9]+) left/.exec(summary);
    assert.ok(encoded && dither, `unexpected summary of the command line: ${summary}`);
    return {
      output: fs.readFileSync(output),
      preview: fs.readFileSync(preview),
      warning,
      // The record is the 10-byte header and the encoded data.
      record: `${Number(encoded[1]) + 10} bytes`,
      budget: budget ? `${budget[1]} of ${budget[2]} bytes left` : '',
      dither: dither[1],
    };
  }
  // "zadsplash convert: IMAGE: REASON"
  const prefix = `zadsplash convert: ${row.image}: `;
  const refusal = lines.filter((line) => !line.startsWith(warningPrefix));
  assert.ok(refusal.length === 1 && refusal[0].startsWith(prefix), `unexpected message of the command line: ${lines}`);
  return { reason: refusal[0].slice(prefix.length), warning };
}

// The command line's words for options it refuses: its usage error, "zadsplash convert:
// WORDS", before anything is read.
function nativeRefusal(options) {
  const run = childProcess.spawnSync(native,
    ['convert', splash, '-o', path.join(scratch, 'refused.hex'), ...commandLine(options)], { encoding: 'utf8' });
  const line = run.stderr.split('\n')[0];
  assert.ok(run.status === 2 && line.startsWith('zadsplash convert: '), `not refused as a usage error: ${line}`);
  return apiWords(line.slice('zadsplash convert: '.length));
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
// A checkbox to the state wanted: by keyboard where the page lets it be changed, else
// (disabled, as it is when it does not apply) directly.
async function setCheckbox(page, id, wanted) {
  const { checked, disabled } = await page.$eval(id, (box) => ({ checked: box.checked, disabled: box.disabled }));
  if (checked === wanted) return;
  if (disabled) {
    await page.$eval(id, (box, value) => { box.checked = value; }, wanted);
    return;
  }
  await page.focus(id);
  await page.keyboard.press('Space');
}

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
  const presets = await page.$$eval('#screen option', (choices) => choices.map((choice) => choice.value));
  const screen = !geometry ? '' : presets.includes(options[geometry]) ? options[geometry] : 'custom';
  await page.select('#screen', screen);
  if (screen === 'custom') {
    const [width, height] = options[geometry].split('x');
    for (const [id, value] of [['#screen-width', width], ['#screen-height', height]]) {
      await page.$eval(id, (input) => { input.value = ''; });
      await page.type(id, value);
    }
  }
  await page.focus(`input[name="geometry"][value="${geometry || 'fit'}"]`);
  await page.keyboard.press('Space');
  await setCheckbox(page, '#no-upscale', Boolean(options.noUpscale));
  await page.select('#scale-filter', options.scaleFilter || 'smooth');
  await page.select('#rotate', options.rotate ? String(options.rotate) : '');
  await page.select('#flip', options.flip || '');
  await page.select('#dither', options.dither || '');
  await page.$eval('#strength', (range, value) => {
    range.value = String(value);
    range.dispatchEvent(new Event('input', { bubbles: true }));
  }, options.ditherStrength === undefined ? 100 : options.ditherStrength);
  await setCheckbox(page, '#use-background', Boolean(options.background));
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
  const shown = (id) => page.$eval(id, (element) => (element.hidden ? '' : element.textContent));
  const problem = await shown('#problem');
  if (state !== 'done') return { problem };
  const download = downloads.next();
  await page.focus('#download');
  await page.keyboard.press('Enter');
  const { file, suggested } = await download;
  return { output: fs.readFileSync(file), suggested, problem, warning: await shown('#warning'),
    record: await shown('#record-size'), budget: await shown('#budget-left'), dither: await shown('#dither-used') };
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
      const got = await convertRow(page, downloads, row);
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
        assert.strictEqual(got.warning, want.warning ? `Note: ${want.warning}` : '', 'the warning');
        const figure = (text) => text.replace(/,(?=[0-9])/g, '');
        assert.strictEqual(figure(got.record), want.record, 'the record\'s size');
        assert.strictEqual(figure(got.budget), want.budget, 'the budget left');
        assert.strictEqual(got.dither, want.dither, 'the dither used');
      });
      if (got.output) {
        const differences = await previewDifferences(page, want.preview);
        check(`${name} preview`, () => assert.deepStrictEqual(differences, []));
      }
    }

    // The API as another page embeds it: its palette, and refusals in words: of what is not
    // an image file, and of options, in the command line's words.
    const api = await page.evaluate(async (refusedOptions) => {
      const palette = await window.zadsplash.palette();
      const refusal = (promise) => promise.then(() => 'converted', (error) => error.message);
      const image = new Uint8Array([1]);
      return {
        paletteLength: palette.length,
        firstEntries: Array.from(palette.slice(0, 6)),
        greys: Array.from(palette.slice(232 * 3, 248 * 3)).filter((_, i) => i % 3 === 0),
        notBytes: await refusal(window.zadsplash.convert('not bytes')),
        unknown: await refusal(window.zadsplash.convert(image, { colours: 16 })),
        empty: await refusal(window.zadsplash.convert(new Uint8Array(0))),
        options: await Promise.all(refusedOptions.map((options) => refusal(window.zadsplash.convert(image, options)))),
      };
    }, RefusedOptions);
    check('palette()', () => {
      assert.strictEqual(api.paletteLength, 248 * 3);
      assert.deepStrictEqual(api.firstEntries, [0, 0, 0, 0xBF, 0, 0]);
      assert.deepStrictEqual(api.greys, Array.from({ length: 16 }, (_, i) => i * 0x11));
    });
    check('API refusals', () => assert.deepStrictEqual([api.notBytes, api.unknown, api.empty], [
      'the image must be a Uint8Array of the image file',
      "unknown option 'colours'",
      'the content is not a BMP, JPEG, PNG, GIF or WebP image',
    ]));
    RefusedOptions.forEach((options, i) => check(`refused ${JSON.stringify(options)}`,
      () => assert.strictEqual(api.options[i], nativeRefusal(options))));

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
