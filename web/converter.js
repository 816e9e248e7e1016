// The conversion over the library's WebAssembly module (zadsplash-wasm.js): the options of
// the JavaScript API checked and handed to the module's binding (web/binding.cpp), the
// image file in, the output file, the size and the indices out. The page's worker uses it
// (worker.js); so can node, with the module loaded there.
//
//   const converter = ZadSplashConverter.create(await createZadSplashModule());
//   converter.convert(bytes, options)
//       -> { output, width, height, indices, warning, recordSize, dither, budget }
//   converter.palette()                -> Uint8Array of 248 x (red, green, blue)
//
// The options are the long options of `zadsplash convert` in camelCase, read by its rules
// and refused in its words (cli/convert_request.cpp), the option named as the API names
// it: "ditherStrength needs dither fs, ordered or auto". web/README.md describes them. A
// refusal throws an Error whose message says why: the library's reason, or what is wrong
// with an option.
(function (scope) {
  'use strict';

  // The values of include/zadsplash.h.
  const Forms = { c: 0, bin: 1, hex: 2 };
  const Geometry = { fit: 1, fill: 2, resize: 3 };
  const Dither = { fs: 1, none: 2, ordered: 3, auto: 4 };
  const QuarterTurns = { 90: 1, 180: 2, 270: 3 };
  const Flips = { h: [1, 0], v: [0, 1], hv: [1, 1], vh: [1, 1] };
  const Known = ['form', 'name', 'maxSize', 'dither', 'ditherStrength', 'background', 'fit', 'fill', 'resize',
    'rotate', 'flip', 'noUpscale', 'scaleFilter'];
  const FullStrength = 100;
  const MaxSymbolPrefix = 52;
  // The command line's bounds: a size of at most 2^30 pixels, a budget of at most 2^40 bytes
  // (the library then refuses what it cannot make: a bitmap of more than 2^28 pixels).
  const MaxSide = 65535;
  const MaxPixels = 2 ** 30;
  const MaxByteCount = 2 ** 40;
  // A budget of 4 GiB or more bounds no record; the library takes 32 bits.
  const MaxRecordBudget = 0xFFFFFFFF;

  function refuse(message) {
    throw new Error(message);
  }

  const has = (table, key) => Object.prototype.hasOwnProperty.call(table, key);

  // The output form as the command line's --format names it: source, binary or hex, or the
  // extension of its files in either case (c or h, bin, hex); null for anything else.
  function formOf(name) {
    const names = { source: Forms.c, binary: Forms.bin, hex: Forms.hex };
    if (has(names, name)) return names[name];
    const extensions = { c: Forms.c, h: Forms.c, bin: Forms.bin, hex: Forms.hex };
    const extension = name.toLowerCase();
    return has(extensions, extension) ? extensions[extension] : null;
  }

  // "WxH" or "WXH", each side 1 to 65535, at most 2^30 pixels; null for anything else.
  function imageSize(text) {
    const match = /^([0-9]{1,5})[xX]([0-9]{1,5})$/.exec(text);
    if (!match) return null;
    const [width, height] = [Number(match[1]), Number(match[2])];
    if (width < 1 || height < 1 || width > MaxSide || height > MaxSide || width * height > MaxPixels) return null;
    return { width, height };
  }

  // A count with an optional suffix K (1024) or M (1024 x 1024), from 1 to 2^40; null else.
  function byteCount(text) {
    const match = /^([0-9]{1,13})([KkMm]?)$/.exec(text);
    if (!match) return null;
    const unit = match[2] === '' ? 1 : match[2].toUpperCase() === 'K' ? 1024 : 1024 * 1024;
    const count = Number(match[1]);
    return count >= 1 && count <= MaxByteCount / unit ? count * unit : null;
  }

  // "#RRGGBB", the '#' optional, as 0xRRGGBB; null else.
  function colour(text) {
    const match = /^#?([0-9a-fA-F]{6})$/.exec(text);
    return match ? parseInt(match[1], 16) : null;
  }

  // The options read and checked in the command line's order, before anything is handed to
  // the module: what each setting is, in the binding's terms, in the order the command line
  // states them to the library.
  function readOptions(options) {
    const given = {};
    for (const [key, value] of Object.entries(options || {})) {
      if (!Known.includes(key)) refuse(`unknown option '${key}'`);
      if (value === undefined || value === null) continue;
      // The switches are given by true and left out by false, as a flag on the command line.
      if (key === 'noUpscale') {
        if (typeof value !== 'boolean') refuse(`noUpscale takes true or false, not '${value}'`);
        if (!value) continue;
      }
      given[key] = typeof value === 'boolean' ? value : String(value);
    }
    const settings = { form: Forms.hex, steps: [], budget: null };
    const step = (call, ...args) => settings.steps.push({ call, args });

    if (given.form !== undefined) {
      settings.form = formOf(given.form);
      if (settings.form === null) refuse(`unknown format '${given.form}' (source, binary or hex; or c, bin)`);
    }
    if (given.name !== undefined) {
      if (!/^[A-Za-z_][A-Za-z0-9_]*$/.test(given.name) || given.name.length > MaxSymbolPrefix) {
        refuse(`name takes a C identifier of 1 to ${MaxSymbolPrefix} letters, digits and '_', not starting with ` +
          `a digit, not '${given.name}'`);
      }
      if (settings.form !== Forms.c) refuse('name applies to C source only');
    }
    if (given.maxSize !== undefined) {
      settings.budget = byteCount(given.maxSize);
      if (settings.budget === null) {
        refuse(`maxSize takes a byte count from 1, with K or M for 1024 or 1024 x 1024, not '${given.maxSize}'`);
      }
    }

    let dither = null;
    if (given.dither !== undefined) {
      if (!has(Dither, given.dither)) refuse(`dither takes fs, none, ordered or auto, not '${given.dither}'`);
      dither = { mode: Dither[given.dither], strength: FullStrength };
    }
    if (given.ditherStrength !== undefined) {
      const text = given.ditherStrength;
      if (!/^[0-9]{1,3}$/.test(text) || Number(text) > FullStrength) {
        refuse(`ditherStrength takes a percentage from 0 to 100, not '${text}'`);
      }
      if (dither === null || dither.mode === Dither.none) refuse('ditherStrength needs dither fs, ordered or auto');
      dither.strength = Number(text);
    }
    let background = null;
    if (given.background !== undefined) {
      background = colour(given.background);
      if (background === null) refuse(`background takes a colour #RRGGBB, not '${given.background}'`);
    }

    let geometry = null;
    for (const option of Object.keys(Geometry)) {
      if (given[option] === undefined) continue;
      if (geometry !== null) refuse('give one of fit, fill and resize');
      const size = imageSize(given[option]);
      if (size === null) {
        refuse(`${option} takes a size WxH, each from 1 to 65535 and at most 2^30 pixels, not '${given[option]}'`);
      }
      geometry = { mode: Geometry[option], ...size, noUpscale: 0, nearest: 0 };
    }
    let orientation = null;
    if (given.rotate !== undefined) {
      if (!has(QuarterTurns, given.rotate)) {
        refuse(`rotate takes 90, 180 or 270 (degrees clockwise), not '${given.rotate}'`);
      }
      orientation = { turns: QuarterTurns[given.rotate], flips: [0, 0] };
    }
    if (given.flip !== undefined) {
      if (!has(Flips, given.flip)) {
        refuse(`flip takes h (left to right), v (top to bottom) or hv, not '${given.flip}'`);
      }
      orientation = { turns: orientation ? orientation.turns : 0, flips: Flips[given.flip] };
    }
    if (given.noUpscale) {
      if (geometry === null || geometry.mode === Geometry.resize) refuse('noUpscale applies to fit and fill');
      geometry.noUpscale = 1;
    }
    if (given.scaleFilter !== undefined) {
      if (given.scaleFilter !== 'smooth' && given.scaleFilter !== 'nearest') {
        refuse(`scaleFilter takes smooth or nearest, not '${given.scaleFilter}'`);
      }
      if (geometry === null) refuse('scaleFilter applies to fit, fill and resize');
      geometry.nearest = given.scaleFilter === 'nearest' ? 1 : 0;
    }

    if (given.name !== undefined) step('SetName', given.name);
    if (dither !== null) step('SetDither', dither.mode, dither.strength);
    if (geometry !== null) step('SetGeometry', geometry.mode, geometry.width, geometry.height, geometry.noUpscale,
      geometry.nearest);
    if (orientation !== null) step('SetOrientation', orientation.turns, ...orientation.flips);
    if (background !== null) step('SetBackground', background);
    if (settings.budget !== null) step('SetMaxRecordSize', Math.min(settings.budget, MaxRecordBudget));
    return settings;
  }

  function create(module) {
    const call = (name, ...args) => module[`_Web${name}`](...args);
    const text = (pointer) => module.UTF8ToString(pointer);
    const copy = (pointer, length) => module.HEAPU8.slice(pointer, pointer + length);
    const failed = () => refuse(text(call('Reason')));

    function withString(value, use) {
      const length = module.lengthBytesUTF8(value) + 1;
      const pointer = module._malloc(length);
      if (pointer === 0) refuse('not enough memory for an option');
      try {
        module.stringToUTF8(value, pointer, length);
        return use(pointer);
      } finally {
        module._free(pointer);
      }
    }

    function apply({ call: setter, args }) {
      const answer = typeof args[0] === 'string'
        ? withString(args[0], (pointer) => call(setter, pointer, ...args.slice(1)))
        : call(setter, ...args);
      if (answer !== 1) failed();
    }

    // The image file into the library, which copies it: the module's copy goes at once.
    function input(bytes) {
      const pointer = module._malloc(Math.max(bytes.length, 1));
      if (pointer === 0) refuse('not enough memory for the image file');
      try {
        module.HEAPU8.set(bytes, pointer);
        if (!call('Input', pointer, bytes.length)) failed();
      } finally {
        module._free(pointer);
      }
    }

    function convert(bytes, options) {
      if (!(bytes instanceof Uint8Array)) refuse('the image must be a Uint8Array of the image file');
      const settings = readOptions(options);
      call('Reset');
      try {
        input(bytes);
        settings.steps.forEach(apply);
        if (!call('Convert', settings.form)) failed();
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
          dither: text(call('Dither')),
          budget: settings.budget,
        };
      } finally {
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
