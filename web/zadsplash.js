// The JavaScript API of the converter, for this page and any other that embeds it
// (web/README.md): window.zadsplash, over a worker (worker.js) that runs the library's
// WebAssembly module, so that the page stays responsive while an image converts.
//
//   const { output, width, height, indices, warning, recordSize, dither, budget } =
//       await zadsplash.convert(bytes, options);
//   const rgb = await zadsplash.palette();   // 248 x (red, green, blue)
//
// Nothing leaves the browser: the worker and the module are loaded from beside this
// script, and no other address is asked for anything.
(function (scope) {
  'use strict';
  const here = document.currentScript ? document.currentScript.src : scope.location.href;
  let worker = null;
  let nextId = 1;
  const waiting = new Map();

  function start() {
    if (worker) return worker;
    worker = new Worker(new URL('worker.js', here));
    worker.onmessage = ({ data }) => {
      const call = waiting.get(data.id);
      if (!call) return;
      waiting.delete(data.id);
      if (data.error !== undefined) call.reject(new Error(data.error));
      else call.resolve(data.result);
    };
    worker.onerror = (event) => {
      const error = new Error(`the converter could not start: ${event.message || 'its worker failed'}`);
      for (const call of waiting.values()) call.reject(error);
      waiting.clear();
      worker = null;
    };
    return worker;
  }

  function ask(message, transfer) {
    return new Promise((resolve, reject) => {
      const id = nextId++;
      waiting.set(id, { resolve, reject });
      start().postMessage({ id, ...message }, transfer || []);
    });
  }

  let palette = null;
  scope.zadsplash = {
    // bytes: a Uint8Array of the image file (BMP, PNG, JPEG, GIF or WebP); the caller's copy is
    // kept, the worker gets its own.
    convert(bytes, options) {
      if (!(bytes instanceof Uint8Array)) {
        return Promise.reject(new Error('the image must be a Uint8Array of the image file'));
      }
      const own = bytes.slice();
      return ask({ call: 'convert', bytes: own, options: options || {} }, [own.buffer]);
    },
    // The system palette, asked once: a new copy for each caller.
    palette() {
      if (!palette) palette = ask({ call: 'palette' });
      return palette.then((rgb) => rgb.slice());
    },
    version() {
      return ask({ call: 'version' });
    },
  };
})(window);
