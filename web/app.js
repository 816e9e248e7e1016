// The page: reads the chosen or dropped image, converts it with window.zadsplash whenever
// the image or a setting changes, paints the indices with the system palette, tells the
// record's size against the flash budget and the library's warnings and reasons, and
// offers the file for download.
(function () {
  'use strict';
  const $ = (id) => document.getElementById(id);
  const Extensions = { c: '.c', bin: '.bin', hex: '.hex' };
  const FormTitles = { c: 'C source', bin: 'binary record', hex: 'Intel HEX' };
  const Transparent = 255;
  // Transparent pixels: a checkerboard of 4-pixel squares in two greys.
  const Checker = [[0xCC, 0xCC, 0xCC], [0x99, 0x99, 0x99]];

  let image = null;       // { name, bytes }
  let palette = null;     // Uint8Array, 248 x RGB
  let downloadUrl = null;
  let running = false;
  let again = false;
  let finished = 0;       // conversions ended, told in data-finished for tests and tools

  function selected(name) {
    const checked = document.querySelector(`input[name="${name}"]:checked`);
    return checked ? checked.value : '';
  }

  // The dither modes that use a strength (the automatic choice tries strengths itself).
  const Strengths = ['fs', 'ordered'];

  // The API's options from the controls: only what differs from the library's defaults.
  function options() {
    const form = selected('form');
    const chosen = { form };
    const screen = $('screen').value;
    if (screen) {
      const geometry = selected('geometry');
      chosen[geometry] = screen === 'custom' ? `${$('screen-width').value}x${$('screen-height').value}` : screen;
      if (geometry !== 'resize' && $('no-upscale').checked) chosen.noUpscale = true;
      if ($('scale-filter').value !== 'smooth') chosen.scaleFilter = $('scale-filter').value;
    }
    if ($('rotate').value) chosen.rotate = Number($('rotate').value);
    if ($('flip').value) chosen.flip = $('flip').value;
    const dither = $('dither').value;
    if (dither) chosen.dither = dither;
    if (Strengths.includes(dither) && $('strength').value !== '100') chosen.ditherStrength = Number($('strength').value);
    if ($('use-background').checked) chosen.background = $('background').value.toUpperCase();
    const budget = $('budget').value.trim();
    if (budget) chosen.maxSize = budget;
    const name = $('name').value.trim();
    if (form === 'c' && name) chosen.name = name;
    return chosen;
  }

  // The controls that apply only with others follow them.
  function followControls() {
    const screen = $('screen').value;
    $('custom-size').hidden = screen !== 'custom';
    $('no-upscale').disabled = !screen || selected('geometry') === 'resize';
    $('scale-filter').disabled = !screen;
    $('strength').disabled = !Strengths.includes($('dither').value);
    $('strength-value').textContent = `${$('strength').value} %`;
    $('background').disabled = !$('use-background').checked;
    $('name').disabled = selected('form') !== 'c';
    $('preview-frame').classList.toggle('to-width', $('zoom').value === 'fit');
    zoomPreview();
  }

  function zoomPreview() {
    const canvas = $('preview');
    const zoom = $('zoom').value;
    canvas.style.width = zoom === 'fit' ? '' : `${canvas.width * Number(zoom)}px`;
    canvas.style.height = zoom === 'fit' ? '' : `${canvas.height * Number(zoom)}px`;
  }

  function paint(width, height, indices) {
    const canvas = $('preview');
    canvas.width = width;
    canvas.height = height;
    const context = canvas.getContext('2d');
    const pixels = context.createImageData(width, height);
    const rgba = pixels.data;
    for (let y = 0, i = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x, ++i) {
        const index = indices[i];
        const colour = index === Transparent ? Checker[((x >> 2) + (y >> 2)) & 1]
          : palette.subarray(index * 3, index * 3 + 3);
        rgba[i * 4] = colour[0];
        rgba[i * 4 + 1] = colour[1];
        rgba[i * 4 + 2] = colour[2];
        rgba[i * 4 + 3] = 255;
      }
    }
    context.putImageData(pixels, 0, 0);
    zoomPreview();
  }

  function clearPreview() {
    $('preview').width = 0;
    $('preview').height = 0;
    zoomPreview();
  }

  function fileName(form) {
    const stem = image.name.replace(/\.[^.]*$/, '') || 'splash';
    return stem.replace(/[^A-Za-z0-9._-]+/g, '_') + Extensions[form];
  }

  function offer(output, form) {
    if (downloadUrl) URL.revokeObjectURL(downloadUrl);
    downloadUrl = URL.createObjectURL(new Blob([output], { type: 'application/octet-stream' }));
    const link = $('download');
    link.href = downloadUrl;
    link.download = fileName(form);
    link.textContent = `Download ${link.download}`;
    link.hidden = false;
  }

  const count = (n) => n.toLocaleString('en');

  // The record against the flash budget and the dither used, with the command line's
  // figures ("record 9183 bytes, 33 of 9216 left; dither fs 64 (auto)").
  function showRecord(result, chosen) {
    $('record-size').textContent = `${count(result.recordSize)} bytes`;
    const budgeted = result.budget !== null;
    $('budget-title').hidden = !budgeted;
    $('budget-figures').hidden = !budgeted;
    $('budget-left').textContent = budgeted
      ? `${count(result.budget - result.recordSize)} of ${count(result.budget)} bytes left` : '';
    if (budgeted) {
      $('budget-meter').max = result.budget;
      $('budget-meter').value = result.recordSize;
    }
    $('dither-used').textContent = `${result.dither}${chosen.dither === 'auto' ? ' (auto)' : ''}`;
    $('record').hidden = false;
  }

  function show(id, text) {
    $(id).textContent = text;
    $(id).hidden = !text;
  }

  async function convert() {
    if (!image) return;
    if (running) {
      again = true;
      return;
    }
    running = true;
    document.body.dataset.state = 'busy';
    $('status').textContent = `Converting ${image.name}…`;
    const chosen = options();
    const current = image;
    let ended = 'failed';
    try {
      if (!palette) palette = await window.zadsplash.palette();
      const result = await window.zadsplash.convert(current.bytes, chosen);
      paint(result.width, result.height, result.indices);
      offer(result.output, chosen.form);
      $('status').textContent = `${current.name}: ${result.width} × ${result.height}, ` +
        `${FormTitles[chosen.form]} of ${count(result.output.length)} bytes.`;
      showRecord(result, chosen);
      show('warning', result.warning ? `Note: ${result.warning}` : '');
      show('problem', '');
      ended = 'done';
    } catch (error) {
      show('problem', `${current.name}: ${error.message}`);
      show('warning', '');
      $('record').hidden = true;
      clearPreview();  // no earlier picture that could pass for this one
      $('status').textContent = `${current.name} was not converted.`;
      $('download').hidden = true;
      ended = 'failed';
    }
    running = false;
    document.body.dataset.finished = String(++finished);
    if (again) {
      again = false;
      convert();
    } else {
      document.body.dataset.state = ended;
    }
  }

  async function take(file) {
    if (!file) return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    image = { name: file.name, bytes };
    $('file-name').textContent = `${file.name} (${count(bytes.length)} bytes)`;
    convert();
  }

  $('file').addEventListener('change', () => take($('file').files[0]));
  const drop = $('drop');
  drop.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop.classList.add('over');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    take(event.dataTransfer.files[0]);
  });
  // Every setting converts again; typing waits for a pause.
  let typing = 0;
  $('options').addEventListener('change', () => {
    followControls();
    convert();
  });
  $('options').addEventListener('input', (event) => {
    followControls();
    if (event.target.type === 'text' || event.target.type === 'number') {
      clearTimeout(typing);
      typing = setTimeout(convert, 400);
    }
  });
  $('options').addEventListener('submit', (event) => event.preventDefault());
  $('zoom').addEventListener('change', followControls);
  // At a phone's width the preview starts fitted to it.
  if (window.matchMedia('(max-width: 44rem)').matches) $('zoom').value = 'fit';
  followControls();
  window.zadsplash.version().then((version) => { $('version').textContent = `library ${version}`; },
    (error) => show('problem', error.message));
})();
