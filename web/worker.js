// The page's converter, in a worker of its own so that a conversion never holds up the
// page: it loads the WebAssembly module and answers the messages of zadsplash.js, one
// after another.
//
//   { id, call: 'convert', bytes, options }  ->  { id, result: { output, width, height, indices, ... } }
//   { id, call: 'palette' }                   ->  { id, result: Uint8Array }
//   { id, call: 'version' }                   ->  { id, result: '1.4.0' }
//   any refusal                               ->  { id, error: message }
'use strict';
importScripts('zadsplash-wasm.js', 'converter.js');

const scriptUrl = new URL('zadsplash-wasm.js', self.location.href).href;
// A threaded module starts its threads from its own script, whose address a module made
// inside a worker cannot find by itself.
const ready = createZadSplashModule({ mainScriptUrlOrBlob: scriptUrl })
  .then((module) => self.ZadSplashConverter.create(module));

function answer(converter, { call, bytes, options }) {
  switch (call) {
    case 'convert': return converter.convert(bytes, options);
    case 'palette': return converter.palette();
    case 'version': return converter.version();
    default: throw new Error(`unknown call '${call}'`);
  }
}

let queue = Promise.resolve();
self.onmessage = ({ data }) => {
  queue = queue.then(() => ready).then((converter) => {
    const result = answer(converter, data);
    const transfer = result && result.output ? [result.output.buffer, result.indices.buffer]
      : result instanceof Uint8Array ? [result.buffer] : [];
    self.postMessage({ id: data.id, result }, transfer);
  }).catch((error) => {
    self.postMessage({ id: data.id, error: String(error && error.message ? error.message : error) });
  });
};
