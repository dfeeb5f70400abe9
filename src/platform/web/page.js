// emberflow's page script: loads the demo, drives its frames from animation frames, draws the
// picture, and passes on keys, taps and dropped pictures; index.html?frames=N is the test mode.
'use strict';

(() => {
  const PHASES = ['frames', 'fade', 'final', 'missing'];
  const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

  const params = new URLSearchParams(location.search);
  const testFrames = params.has('frames') ? Math.max(0, parseInt(params.get('frames'), 10) || 0) : 0;
  const testMode = params.has('frames');
  const testKeys = (params.get('keys') || '').split(',').filter((k) => k).map((k) => {
    const [frame, code] = k.split(':').map((n) => parseInt(n, 10));
    return { frame, code };
  });
  const imageName = params.get('image') || 'fire.dat';

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  let picture = { pixels: 0, image: null }; // the program's picture as canvas image data
  const message = document.getElementById('message');
  const trace = document.getElementById('trace');

  // What scripts and tests read: frames run since the demo last started, the video mode, the phase,
  // and, once the image could not be read, the status a program ends with then (1) and why.
  const emberflow = (window.emberflow = { frames: 0, mode: 0, phase: 'loading', starts: 0, exitStatus: null, problem: '' });

  let wasmBinary = null;
  let demo = null; // the running instance of the program; a new one for every start
  let keyBuffer = 0;
  let lastPointerWasTouch = false;

  // The largest 4:3 area of the window in blocks of whole device pixels, as layOut last found it.
  let area = { width: 320, height: 240, block: 1 };
  let watchedRatio = 0;

  // Places the canvas on the largest 4:3 area of the window, centred, and has the picture made
  // again for that size.
  function layOut() {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.round(window.innerWidth * ratio);
    const height = Math.round(window.innerHeight * ratio);
    let w = width;
    let h = height;
    if (width * 3 > height * 4) w = Math.round((height * 4) / 3);
    else h = Math.round((width * 3) / 4);
    // The picture is made in blocks of a CSS pixel's worth of whole device pixels (2 x 2 at a
    // device pixel ratio of 2), which the browser enlarges without smoothing; along a side of a
    // whole multiple of the screen's pixels, the browser enlarges the screen itself.
    const block = Math.max(1, Math.floor(ratio));
    w -= w % block;
    h -= h % block;
    area = { width: w / block, height: h / block, block };
    canvas.style.left = `${Math.floor((width - w) / 2) / ratio}px`;
    canvas.style.top = `${Math.floor((height - h) / 2) / ratio}px`;
    canvas.style.width = `${w / ratio}px`;
    canvas.style.height = `${h / ratio}px`;
    if (demo) draw(demo);
    // A new devicePixelRatio (the window moved to another monitor) comes without a resize event.
    if (ratio !== watchedRatio) {
      watchedRatio = ratio;
      matchMedia(`(resolution: ${ratio}dppx)`).addEventListener('change', layOut, { once: true });
    }
  }

  // The picture comes made for the area: the browser's part is at most a whole-number enlargement
  // without smoothing (the canvas is pixelated). Only the part that changed is put on the canvas.
  function draw(module) {
    const pixels = module._webPicture(area.width, area.height, area.block);
    if (pixels) {
      const width = module._webPictureWidth();
      const height = module._webPictureHeight();
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      // A view of the program's memory, made again when the picture or that memory changed.
      const { image } = picture;
      if (!image || picture.pixels !== pixels || image.width !== width || image.height !== height ||
          image.data.buffer !== module.HEAPU8.buffer) {
        const bytes = new Uint8ClampedArray(module.HEAPU8.buffer, pixels, width * height * 4);
        picture = { pixels, image: new ImageData(bytes, width, height) };
      }
      const at = module._webPicturePart() >> 2;
      const part = module.HEAP32;
      context.putImageData(picture.image, 0, 0, part[at], part[at + 1], part[at + 2], part[at + 3]);
    }
    emberflow.mode = module._webMode();
    emberflow.frames = module._webFrames();
  }

  // Why the image could not be fetched, as the programs say it: "fire.dat cannot be read: 404 Not Found".
  let imageProblem = '';

  async function fetchBytes(name) {
    try {
      const response = await fetch(name);
      if (!response.ok) {
        imageProblem = `${name} cannot be read: ${response.status} ${response.statusText}`.trim();
        return null;
      }
      return new Uint8Array(await response.arrayBuffer());
    } catch (error) {
      imageProblem = `${name} cannot be read: ${error.message}`;
      return null;
    }
  }

  // The demo has shown its message for a missing image; the page says which file, as the programs do.
  function reportMissingImage() {
    emberflow.exitStatus = 1;
    emberflow.problem = imageProblem || `${imageName} cannot be read`;
    console.error(`emberflow: ${emberflow.problem}`);
  }

  // A fresh instance of the program, as at its start, with image as its fire.dat (none: missing).
  async function newInstance(image) {
    if (!wasmBinary) {
      const response = await fetch('emberflow.wasm');
      if (!response.ok) throw new Error(`emberflow.wasm: ${response.status} ${response.statusText}`);
      wasmBinary = await response.arrayBuffer();
    }
    const module = await createEmberflow({ wasmBinary, print: () => {}, printErr: (t) => console.error(t) });
    if (image) module.FS.writeFile('fire.dat', image);
    keyBuffer = module._malloc(64);
    return module;
  }

  function showMessage(text) {
    message.textContent = text;
    message.hidden = !text;
  }

  async function start(image) {
    showMessage('');
    emberflow.exitStatus = null;
    emberflow.problem = '';
    const module = await newInstance(image);
    demo = module;
    emberflow.starts += 1;
    if (testMode) {
      runTest(module);
      return;
    }
    if (!module._webStartUp(0)) reportMissingImage();
    const animate = (time) => {
      if (demo !== module) return;
      emberflow.phase = PHASES[module._webAdvance(time)];
      draw(module);
      requestAnimationFrame(animate);
    };
    requestAnimationFrame(animate);
  }

  // The test mode: the frames without waiting, the keys before their frames, each frame drawn,
  // and the lines of emberflow-record's --trace.
  function runTest(module) {
    document.title = 'emberflow';
    const lines = [];
    if (!module._webStartUp(1)) {
      reportMissingImage();
    } else {
      let ended = false;
      for (let frame = 1; frame <= testFrames && !ended; ++frame) {
        for (const key of testKeys) if (key.frame === frame) module._webPushKey(key.code);
        const line = module._webTraceFrame(frame);
        if (line) lines.push(module.UTF8ToString(line));
        else ended = true;
        // As a running page does, frame by frame, only what changed.
        draw(module);
      }
      for (let step = 1, line; (line = module._webFadeLine(step)); ++step) lines.push(module.UTF8ToString(line));
    }
    emberflow.phase = PHASES[module._webAdvance(performance.now())];
    draw(module);
    trace.textContent = lines.map((line) => `${line}\n`).join('');
    document.title = 'emberflow: done';
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else document.documentElement.requestFullscreen().catch(() => {});
  }

  function restartIfFinal() {
    if (emberflow.phase !== 'final' || testMode) return false;
    start(currentImage);
    return true;
  }

  // The console characters for a key event (or anything with its key and modifier fields), as
  // the window's keyboard gives them; none when the key is left to the browser.
  emberflow.consoleCodes = (event) => {
    if (!demo) return [];
    demo.stringToUTF8(String(event.key), keyBuffer, 64);
    const altGraph = Boolean(event.getModifierState && event.getModifierState('AltGraph'));
    const count = demo._webKeyCodes(keyBuffer, event.shiftKey, event.ctrlKey, event.altKey, event.metaKey, altGraph);
    return Array.from(demo.HEAPU8.subarray(demo._webConsoleCodes(), demo._webConsoleCodes() + count));
  };

  window.addEventListener('keydown', (event) => {
    if (event.isComposing) return;
    if (event.key === 'Enter' && event.altKey) {
      event.preventDefault();
      toggleFullscreen();
      return;
    }
    if (!demo || testMode) return;
    const codes = emberflow.consoleCodes(event);
    if (codes.length === 0) return;
    event.preventDefault();
    if (!restartIfFinal()) for (const code of codes) demo._webType(code);
  });

  // Anywhere on the page, not only on the picture: held upright, a phone shows the picture as a
  // strip, and most of the screen is the black around it.
  window.addEventListener('pointerdown', (event) => {
    lastPointerWasTouch = event.pointerType === 'touch';
    if (!lastPointerWasTouch || !demo || testMode) return;
    event.preventDefault();
    // A tap is Enter, which ends the demo as any key but space does.
    if (!restartIfFinal()) demo._webType(13);
  });
  window.addEventListener('click', () => {
    if (!lastPointerWasTouch) restartIfFinal();
  });
  window.addEventListener('dblclick', () => {
    if (!lastPointerWasTouch) toggleFullscreen();
  });

  let currentImage = null;

  async function pictureDropped(file) {
    if (!demo) return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    let rgba = null;
    let width = 0;
    let height = 0;
    if (PNG_SIGNATURE.every((b, i) => bytes[i] === b)) {
      try {
        const bitmap = await createImageBitmap(file, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
        width = bitmap.width;
        height = bitmap.height;
        const scratch = document.createElement('canvas');
        scratch.width = width;
        scratch.height = height;
        const scratchContext = scratch.getContext('2d', { willReadFrequently: true });
        scratchContext.drawImage(bitmap, 0, 0);
        rgba = scratchContext.getImageData(0, 0, width, height).data;
      } catch (error) {
        rgba = null;
      }
    }
    const module = demo;
    const filePointer = module._malloc(bytes.length);
    const rgbaPointer = rgba ? module._malloc(rgba.length) : 0;
    if (!filePointer || (rgba && !rgbaPointer)) {
      showMessage(`${file.name} is too large`);
      if (filePointer) module._free(filePointer);
      return;
    }
    module.HEAPU8.set(bytes, filePointer);
    if (rgba) module.HEAPU8.set(rgba, rgbaPointer);
    const image = module._webCoolingImage(filePointer, bytes.length, rgbaPointer, width, height);
    module._free(filePointer);
    if (rgbaPointer) module._free(rgbaPointer);
    if (!image) {
      showMessage(`${file.name} ${module.UTF8ToString(module._webPictureProblem())}`);
      return;
    }
    currentImage = module.HEAPU8.slice(image, image + 160 * 200);
    start(currentImage);
  }

  window.addEventListener('dragover', (event) => event.preventDefault());
  window.addEventListener('drop', (event) => {
    event.preventDefault();
    const file = event.dataTransfer && event.dataTransfer.files[0];
    if (file) pictureDropped(file);
  });

  window.addEventListener('resize', layOut);
  layOut();
  // Opened from the disk, the page may not read its own files.
  if (location.protocol === 'file:') {
    showMessage('emberflow cannot start from a file: serve its folder (for example with tools/web) and open its address');
    emberflow.phase = 'failed';
    return;
  }
  (async () => {
    currentImage = await fetchBytes(imageName);
    await start(currentImage);
  })().catch((error) => {
    showMessage(`emberflow cannot start: ${error.message}`);
    emberflow.phase = 'failed';
  });
})();
