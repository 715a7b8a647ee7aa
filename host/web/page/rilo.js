'use strict';
(() => {
  const COLS = 80, ROWS = 25, CELL_W = 8;
  const VGA = [0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
               0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff];
  const MSG_FRAME = 1, MSG_STATUS = 2, MSG_BELL = 3, MSG_TAKEN = 4, MSG_SETUP = 5;
  const canvas = document.getElementById('screen');
  const text = document.getElementById('screen-text');
  const statusLine = document.getElementById('status');
  const notice = document.getElementById('notice');
  const typing = document.getElementById('typing');
  const ctx = canvas.getContext('2d', { alpha: false });
  let cellH = 16, glyphs = null, unicode = null, image = null, pixels = null;
  const cells = new Uint8Array(COLS * ROWS * 2);
  let cursor = { col: 0, row: 0, shown: false }, mono = false, blinkOn = true, taken = false;
  let socket = null, retryMs = 500, audio = null;
  const sticky = { ctrl: false, alt: false };

  // The token leaves the address bar: a cookie of this page's own carries it on a reload.
  if (location.search) history.replaceState(null, '', '/');

  // Colours as the canvas's bytes take them (little-endian RGBA words).
  const WORDS = VGA.map(c => 0xff000000 | (c & 0xff) << 16 | (c & 0xff00) | (c >> 16 & 0xff));

  function look(attribute) {
    let fg = attribute & 15, bg = attribute >> 4 & 7;
    const blink = (attribute & 0x80) !== 0;
    let underline = false;
    if (mono) {  // the MDA: no colours, five looks
      const reverse = fg === 0 && bg === 7;
      const invisible = fg === 0 && bg === 0;
      underline = (fg & 7) === 1 && bg === 0;
      const bright = (attribute & 8) !== 0;
      if (reverse) { fg = 0; bg = 7; } else if (invisible) { fg = 0; bg = 0; } else { fg = bright ? 15 : 7; bg = 0; }
    }
    return { fg, bg, blink, underline };
  }

  function fit() {
    // A whole number of device pixels for every pixel of a glyph, so glyphs stay sharp.
    const dpr = window.devicePixelRatio || 1;
    const room = Math.min((window.innerWidth - 8) * dpr / (COLS * CELL_W), (window.innerHeight - 90) * dpr / (ROWS * cellH));
    const factor = Math.max(1, Math.floor(room));
    canvas.style.width = (COLS * CELL_W * factor / dpr) + 'px';
    canvas.style.height = (ROWS * cellH * factor / dpr) + 'px';
  }

  function resetCanvas() {
    canvas.width = COLS * CELL_W;
    canvas.height = ROWS * cellH;
    image = ctx.createImageData(canvas.width, canvas.height);
    pixels = new Uint32Array(image.data.buffer);
    fit();
  }

  function drawCell(col, row) {
    const i = (row * COLS + col) * 2, ch = cells[i], l = look(cells[i + 1]);
    const fg = WORDS[l.fg], bg = WORDS[l.bg];
    const hidden = l.blink && !blinkOn;
    const isCursor = cursor.shown && blinkOn && cursor.col === col && cursor.row === row;
    const width = canvas.width;
    for (let y = 0; y < cellH; y++) {
      let bits = glyphs && !hidden ? glyphs[ch * cellH + y] : 0;
      if (l.underline && y === cellH - 2 && !hidden) bits = 0xff;
      if (isCursor && y >= cellH - 3 && y < cellH - 1) bits = 0xff;
      let at = (row * cellH + y) * width + col * CELL_W;
      for (let x = 0; x < CELL_W; x++) pixels[at++] = bits & (0x80 >> x) ? fg : bg;
    }
    return l;
  }

  function drawRun(row, first, count) {
    for (let col = first; col < first + count; col++) drawCell(col, row);
  }

  function drawAll() {
    for (let row = 0; row < ROWS; row++) drawRun(row, 0, COLS);
    present();
  }

  // Without the PC's font, the browser's own monospace font draws the glyphs.
  function present() {
    ctx.putImageData(image, 0, 0);
    if (glyphs || !unicode) return;
    ctx.font = cellH + 'px monospace';
    ctx.textBaseline = 'top';
    for (let row = 0; row < ROWS; row++)
      for (let col = 0; col < COLS; col++) {
        const i = (row * COLS + col) * 2, l = look(cells[i + 1]);
        if (cells[i] === 32 || cells[i] === 0 || (l.blink && !blinkOn)) continue;
        ctx.fillStyle = '#' + VGA[l.fg].toString(16).padStart(6, '0');
        ctx.fillText(String.fromCodePoint(unicode[cells[i]]), col * CELL_W, row * cellH, CELL_W);
      }
  }

  function updateText() {
    if (!unicode) return;
    const rows = [];
    for (let row = 0; row < ROWS; row++) {
      let line = '';
      for (let col = 0; col < COLS; col++) line += String.fromCodePoint(unicode[cells[(row * COLS + col) * 2]]);
      rows.push(line);
    }
    text.textContent = rows.join('\n');
  }

  function onSetup(bytes) {
    const height = bytes[1];
    let at = 2;
    if (height > 0) {
      cellH = height;
      glyphs = bytes.slice(at, at + 256 * height);
      at += 256 * height;
    }
    unicode = new Uint32Array(256);
    const view = new DataView(bytes.buffer, bytes.byteOffset);
    for (let i = 0; i < 256; i++) unicode[i] = view.getUint32(at + i * 4, true);
    resetCanvas();
  }

  function onFrame(bytes) {
    const flags = bytes[1];
    const lastCursor = { col: cursor.col, row: cursor.row };
    cursor = { col: bytes[2], row: bytes[3], shown: (flags & 2) !== 0 };
    mono = (flags & 4) !== 0;
    const scrolled = bytes[4], runs = bytes[5] | bytes[6] << 8;
    if (scrolled > 0) {
      cells.copyWithin(0, scrolled * COLS * 2);
      for (let i = (ROWS - scrolled) * COLS * 2; i < cells.length; i += 2) { cells[i] = 32; cells[i + 1] = 7; }
    }
    let at = 7;
    const touched = [];
    for (let r = 0; r < runs; r++) {
      const row = bytes[at], first = bytes[at + 1], count = bytes[at + 2];
      at += 3;
      cells.set(bytes.subarray(at, at + count * 2), (row * COLS + first) * 2);
      at += count * 2;
      touched.push([row, first, count]);
    }
    if (!pixels) resetCanvas();
    if ((flags & 1) || scrolled > 0 || !glyphs) {
      drawAll();
    } else {
      for (const [row, first, count] of touched) drawRun(row, first, count);
      drawCell(lastCursor.col, lastCursor.row);
      drawCell(cursor.col, cursor.row);
      present();
    }
    updateText();
  }

  function bell() {
    if (!audio) return;
    const tone = audio.createOscillator(), gain = audio.createGain();
    tone.frequency.value = 800;
    gain.gain.value = 0.1;
    tone.connect(gain).connect(audio.destination);
    tone.start();
    tone.stop(audio.currentTime + 0.12);
  }

  // The bell may sound only once the player has pressed a key or clicked.
  function armAudio() {
    if (audio || !window.AudioContext) return;
    try { audio = new AudioContext(); } catch (e) { audio = null; }
  }

  function showNotice(message) {
    notice.textContent = message;
    notice.hidden = !message;
  }

  function onMessage(event) {
    const bytes = new Uint8Array(event.data);
    switch (bytes[0]) {
      case MSG_SETUP: onSetup(bytes); break;
      case MSG_FRAME: onFrame(bytes); break;
      case MSG_STATUS: statusLine.textContent = new TextDecoder().decode(bytes.subarray(1)); break;
      case MSG_BELL: bell(); break;
      case MSG_TAKEN: taken = true; showNotice(new TextDecoder().decode(bytes.subarray(1))); break;
    }
  }

  function connect() {
    const scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
    socket = new WebSocket(scheme + location.host + '/socket');
    socket.binaryType = 'arraybuffer';
    socket.onopen = () => { retryMs = 500; showNotice(''); };
    socket.onmessage = onMessage;
    socket.onclose = () => {
      socket = null;
      if (taken) return;
      showNotice('Connection lost: trying again');
      setTimeout(connect, retryMs);
      retryMs = Math.min(retryMs * 2, 5000);
    };
  }

  function send(message) {
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(message);
  }

  function modifiers(e) {
    const ctrl = e.ctrlKey || sticky.ctrl, alt = e.altKey || sticky.alt;
    return (e.shiftKey ? 1 : 0) | (ctrl ? 2 : 0) | (alt ? 4 : 0);
  }

  function releaseSticky() {
    sticky.ctrl = sticky.alt = false;
    for (const b of document.querySelectorAll('#keybar [data-mod]')) b.setAttribute('aria-pressed', 'false');
  }

  function sendKey(code, key, mods) {
    send('k' + mods + ' ' + code + ' ' + key);
    releaseSticky();
  }

  // A paste or an input method's text goes as it is; the PC's key queue takes it in order.
  function sendText(value) {
    for (let i = 0; i < value.length; i += 1000) send('t' + value.slice(i, i + 1000));
  }

  document.addEventListener('keydown', e => {
    armAudio();
    if (e.isComposing || e.keyCode === 229 || e.key === 'Unidentified' || e.metaKey) return;
    if (['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'NumLock'].includes(e.key)) return;
    e.preventDefault();
    sendKey(e.code, e.key, modifiers(e));
  });

  // Soft keyboards type into the hidden field: what they would insert is sent instead.
  typing.addEventListener('beforeinput', e => {
    e.preventDefault();
    if (e.inputType === 'insertText' && e.data) {
      if ((sticky.ctrl || sticky.alt) && /^[a-z]$/i.test(e.data))
        sendKey('Key' + e.data.toUpperCase(), e.data, (sticky.ctrl ? 2 : 0) | (sticky.alt ? 4 : 0));
      else
        sendText(e.data);
    } else if (e.inputType === 'insertLineBreak' || e.inputType === 'insertParagraph') {
      sendKey('Enter', 'Enter', 0);
    } else if (e.inputType === 'deleteContentBackward') {
      sendKey('Backspace', 'Backspace', 0);
    }
  });
  typing.addEventListener('compositionend', e => { if (e.data) sendText(e.data); typing.value = ''; });
  document.addEventListener('paste', e => {
    e.preventDefault();
    sendText((e.clipboardData || window.clipboardData).getData('text'));
  });

  for (const button of document.querySelectorAll('#keybar button')) {
    button.addEventListener('click', e => {
      e.preventDefault();
      armAudio();
      const mod = button.dataset.mod;
      if (mod) {
        sticky[mod] = !sticky[mod];
        button.setAttribute('aria-pressed', String(sticky[mod]));
      } else {
        sendKey(button.dataset.code, button.dataset.key, (sticky.ctrl ? 2 : 0) | (sticky.alt ? 4 : 0));
      }
      typing.focus();
    });
  }

  function cellAt(e) {
    const box = canvas.getBoundingClientRect();
    const col = Math.floor((e.clientX - box.left) * COLS / box.width);
    const row = Math.floor((e.clientY - box.top) * ROWS / box.height);
    return { col: Math.max(0, Math.min(COLS - 1, col)), row: Math.max(0, Math.min(ROWS - 1, row)) };
  }
  let lastPointer = '';
  function pointer(e, buttons) {
    const at = cellAt(e);
    const message = 'm' + at.col + ',' + at.row + ',' + (buttons & 7);
    if (message === lastPointer) return;
    lastPointer = message;
    send(message);
  }
  canvas.addEventListener('mousedown', e => { e.preventDefault(); armAudio(); typing.focus(); pointer(e, e.buttons); });
  canvas.addEventListener('mouseup', e => pointer(e, e.buttons));
  canvas.addEventListener('mousemove', e => pointer(e, e.buttons));
  canvas.addEventListener('contextmenu', e => e.preventDefault());
  canvas.addEventListener('wheel', e => {
    e.preventDefault();
    if (e.deltaY !== 0) send('w' + (e.deltaY > 0 ? 1 : -1));
  }, { passive: false });

  // Blink and the cursor keep the page's own time, as a VGA's did.
  setInterval(() => {
    blinkOn = !blinkOn;
    if (!pixels) return;
    if (glyphs) {
      for (let row = 0; row < ROWS; row++)
        for (let col = 0; col < COLS; col++)
          if (cells[(row * COLS + col) * 2 + 1] & 0x80) drawCell(col, row);
      drawCell(cursor.col, cursor.row);
      present();
    } else {
      drawAll();
    }
  }, 267);

  window.addEventListener('resize', fit);
  resetCanvas();
  typing.focus();
  connect();
})();
