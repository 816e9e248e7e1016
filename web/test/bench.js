// Times the WebAssembly module's conversions to Intel HEX the way bench/host_timing times
// the native library's: the module loaded once, every image converted again and again, the
// images taking turns (interleaved rounds). Prints one line per image: its name, the median
// and the least time of a conversion in milliseconds.
//
//   scripts/wasm-node.sh web/test/bench.js SITE ROUNDS IMAGE...        under node
//   node web/test/bench.js --browser URL ROUNDS IMAGE...               in headless Chromium,
//       through the page's window.zadsplash (its worker, the transfer of bytes included);
//       needs ZADSPLASH_NODE_MODULES and ZADSPLASH_CHROMIUM as the browser test does
'use strict';
const fs = require('fs');
const path = require('path');

function report(names, times) {
  names.forEach((name, i) => {
    const sorted = times[i].slice().sort((a, b) => a - b);
    const median = sorted[Math.floor(sorted.length / 2)];
    console.log(`${path.basename(name).padEnd(40)} median ${median.toFixed(2).padStart(8)} ms  least ${sorted[0].toFixed(2).padStart(8)} ms`);
  });
}

async function underNode(site, rounds, images) {
  const createModule = require(path.resolve(site, 'zadsplash-wasm.js'));
  const { create } = require(path.resolve(site, 'converter.js'));
  const converter = create(await createModule());
  const files = images.map((image) => new Uint8Array(fs.readFileSync(image)));
  const times = images.map(() => []);
  converter.convert(files[0], {});  // the first call grows the heap
  for (let round = 0; round < rounds; ++round) {
    files.forEach((bytes, i) => {
      const started = performance.now();
      converter.convert(bytes, {});
      times[i].push(performance.now() - started);
    });
  }
  report(images, times);
}

async function inBrowser(url, rounds, images) {
  const puppeteer = require(path.join(process.env.ZADSPLASH_NODE_MODULES, 'puppeteer-core'));
  const args = ['--headless', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-first-run', '--proxy-server=http://127.0.0.1:9'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: process.env.ZADSPLASH_CHROMIUM, args, headless: true });
  try {
    const page = await browser.newPage();
    await page.goto(url, { waitUntil: 'load' });
    const files = images.map((image) => fs.readFileSync(image).toString('base64'));
    const times = await page.evaluate(async (encoded, count) => {
      const bytes = encoded.map((text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0)));
      const measured = bytes.map(() => []);
      await window.zadsplash.convert(bytes[0], {});
      for (let round = 0; round < count; ++round) {
        for (const [i, file] of bytes.entries()) {
          const started = performance.now();
          await window.zadsplash.convert(file, {});
          measured[i].push(performance.now() - started);
        }
      }
      return measured;
    }, files, rounds);
    report(images, times);
  } finally {
    await browser.close();
  }
}

const argv = process.argv.slice(2);
const run = argv[0] === '--browser' ? inBrowser(argv[1], Number(argv[2]), argv.slice(3))
  : underNode(argv[0], Number(argv[1]), argv.slice(2));
// A threaded module's workers would keep node running.
run.then(() => process.exit(0), (error) => {
  console.error(error);
  process.exit(1);
});
