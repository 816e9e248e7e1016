// The conversion over the library's WebAssembly module (zadsplash-wasm.js): the options of
// the JavaScript API checked and handed to the module's binding (web/binding.cpp), the
// image file in, the output file, the size and the indices out. The page's worker uses it
// (worker.js); so can node, with the module loaded there.
//
//   const converter = ZadSplashConverter.create(await createZadSplashModule());
//   converter.convert(bytes, options)  -> { output, width, height, indices, warning, recordSize }
//   converter.palette()                -> Uint8Array of 248 x (red, green, blue)
//
// web/README.md describes the options. A refusal throws an Error whose message says why:
// the library's reason, or what is wrong with an option.
(function (scope) {
  'use strict';

  // The output kinds of include/zadsplash.h.
  const Forms = { c: 0, bin: 1, hex: 2 };
  const Geometry = { fit: 1, fill: 2, resize: 3 };
  const Dither = { none: 0, fs: 1 };
  const Flips = { horizontal: 1, vertical: 2 };
  const Known = ['form', 'name', 'fit', 'fill', 'resize', 'rotate', 'flip', 'dither', 'ditherStrength',
    'background', 'maxSize'];

  // What the binding's setters answer (BindingAnswer).
  const Applied = 1;
  const Unavailable = 0;

  function refuse(message) {
    throw new Error(message);
  }

  function size(option, text) {
    const match = /^([0-9]{1,5})x([0-9]{1,5})$/.exec(String(text));
    const width = match ? Number(match[1]) : 0;
    const height = match ? Number(match[2]) : 0;
    if (width < 1 || height < 1 || width > 65535 || height > 65535) {
      refuse(`${option} takes a size WIDTHxHEIGHT, each 1 to 65535, such as 320x240, not '${text}'`);
    }
    return { width, height };
  }

  // A byte count as the command line's --max-size takes it: a number with an optional
  // suffix K (1024) or M (1024 x 1024), from 1 to 2^32 - 1 (what the binding carries).
  function byteCount(text) {
    const match = /^([0-9]+)([KkMm]?)$/.exec(String(text));
    const unit = match && match[2] ? (match[2].toUpperCase() === 'K' ? 1024 : 1024 * 1024) : 1;
    const bytes = match ? Number(match[1]) * unit : 0;
    if (!Number.isSafeInteger(bytes) || bytes < 1 || bytes > 0xFFFFFFFF) {
      refuse(`maxSize takes a byte count from 1 to 4294967295, with K or M as 1024 or 1024 x 1024, not '${text}'`);
    }
    return bytes;
  }

  function colour(text) {
    const match = /^#([0-9a-fA-F]{6})$/.exec(String(text));
    if (!match) refuse(`background takes a colour #RRGGBB, not '${text}'`);
    return parseInt(match[1], 16);
  }

  function oneOf(option, table, value) {
    if (!Object.prototype.hasOwnProperty.call(table, value)) {
      const names = Object.keys(table).map((name) => `'${name}'`).join(', ');
      refuse(`${option} takes one of ${names}, not '${value}'`);
    }
    return table[value];
  }

  // The options read and checked, before anything is handed to the module: what each
  // setting is, in the binding's terms.
  function readOptions(options) {
    const given = {};
    for (const [key, value] of Object.entries(options || {})) {
      if (!Known.includes(key)) refuse(`unknown option '${key}'`);
      if (value !== undefined && value !== null) given[key] = value;
    }
    const settings = { form: oneOf('form', Forms, given.form === undefined ? 'hex' : given.form), steps: [] };
    const step = (option, call, args) => settings.steps.push({ option, call, args });
    if (given.name !== undefined) {
      if (settings.form !== Forms.c) refuse('name applies to C source only');
      step('name', 'SetName', [String(given.name)]);
    }
    const geometries = Object.keys(Geometry).filter((option) => given[option] !== undefined);
    if (geometries.length > 1) refuse(`${geometries.join(' and ')} exclude each other`);
    for (const option of geometries) {
      const { width, height } = size(option, given[option]);
      step(option, 'SetGeometry', [Geometry[option], width, height, 0]);
    }
    const turns = given.rotate === undefined ? 0 : oneOf('rotate', { 0: 0, 90: 1, 180: 2, 270: 3 }, given.rotate);
    const flip = given.flip === undefined ? 0 : oneOf('flip', Flips, given.flip);
    // No turn and no mirroring is the library's own orientation: nothing to set.
    if (turns !== 0 || flip !== 0) step(turns !== 0 ? 'rotate' : 'flip', 'SetOrientation', [turns, flip]);
    if (given.ditherStrength !== undefined) {
      const strength = Number(given.ditherStrength);
      if (!Number.isInteger(strength) || strength < 0 || strength > 100) {
        refuse(`ditherStrength takes a percentage from 0 to 100, not '${given.ditherStrength}'`);
      }
      if (given.dither === 'none') refuse('ditherStrength applies to dither \'fs\' only');
      step(given.dither === undefined ? 'ditherStrength' : 'dither', 'SetDither', [Dither.fs, strength]);
    } else if (given.dither !== undefined) {
      step('dither', 'SetDither', [oneOf('dither', Dither, given.dither), 100]);
    }
    if (given.background !== undefined) step('background', 'SetBackground', [colour(given.background)]);
    if (given.maxSize !== undefined) step('maxSize', 'SetMaxRecordSize', [byteCount(given.maxSize)]);
    return settings;
  }

  function create(module) {
    const call = (name, ...args) => module[`_Web${name}`](...args);
    const text = (pointer) => module.UTF8ToString(pointer);
    const copy = (pointer, length) => module.HEAPU8.slice(pointer, pointer + length);

    function withString(value, use) {
      const length = module.lengthBytesUTF8(value) + 1;
      const pointer = module._malloc(length);
      try {
        module.stringToUTF8(value, pointer, length);
        return use(pointer);
      } finally {
        module._free(pointer);
      }
    }

    function apply({ option, call: setter, args }) {
      const answer = typeof args[0] === 'string'
        ? withString(args[0], (pointer) => call(setter, pointer, ...args.slice(1)))
        : call(setter, ...args);
      if (answer === Unavailable) refuse(`option ${option} is not available in this build`);
      if (answer !== Applied) refuse(text(call('Reason')));
    }

    function convert(bytes, options) {
      if (!(bytes instanceof Uint8Array)) refuse('the image must be a Uint8Array of the image file');
      const settings = readOptions(options);
      call('Reset');
      const input = module._malloc(Math.max(bytes.length, 1));
      if (input === 0) refuse('not enough memory for the image file');
      try {
        settings.steps.forEach(apply);
        module.HEAPU8.set(bytes, input);
        if (!call('Convert', input, bytes.length, settings.form)) refuse(text(call('Reason')));
        // The heap may have grown during the conversion: HEAPU8 is read afresh.
        const width = call('Width');
        const height = call('Height');
        const warning = text(call('Warning'));
        return {
          output: copy(call('Output'), call('OutputSize')),
          width,
          height,
          indices: copy(call('Indices'), width * height),
          warning: warning === '' ? null : warning,
          recordSize: call('RecordSize'),
        };
      } finally {
        module._free(input);
        call('Release');
        call('Reset');
      }
    }

    function palette() {
      return copy(call('Palette'), call('PaletteCount') * 3);
    }

    return { convert, palette, version: () => text(call('Version')) };
  }

  const api = { create, readOptions };
  scope.ZadSplashConverter = api;
  if (typeof module === 'object' && module.exports) module.exports = api;
})(typeof self !== 'undefined' ? self : globalThis);
