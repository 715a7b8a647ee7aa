#include "host/web/page.h"

namespace host::web {
namespace {

constexpr const char* kHtml = R"HTML(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>@TITLE@</title>
<link rel="stylesheet" href="/rilo.css">
<script src="/rilo.js" defer></script>
</head>
<body>
<main id="view">
<canvas id="screen" width="640" height="400" role="img" aria-label="The terminal's screen; its text follows"></canvas>
<pre id="screen-text" aria-live="off"></pre>
<div id="status" role="status"></div>
<div id="notice" hidden></div>
<nav id="keybar" aria-label="Keys">
<button data-code="Escape" data-key="Escape">Esc</button>
<button data-mod="ctrl">Ctrl</button>
<button data-mod="alt">Alt</button>
<button data-code="Tab" data-key="Tab">Tab</button>
<button data-code="ArrowLeft" data-key="ArrowLeft" aria-label="Left">&#8592;</button>
<button data-code="ArrowUp" data-key="ArrowUp" aria-label="Up">&#8593;</button>
<button data-code="ArrowDown" data-key="ArrowDown" aria-label="Down">&#8595;</button>
<button data-code="ArrowRight" data-key="ArrowRight" aria-label="Right">&#8594;</button>
<button data-code="Enter" data-key="Enter">Enter</button>
</nav>
<input id="typing" autocomplete="off" autocapitalize="off" autocorrect="off" spellcheck="false" aria-label="Keyboard">
</main>
</body>
</html>
)HTML";

constexpr const char* kStyle = R"CSS(html, body { margin: 0; background: #000; color: #aaa; font-family: monospace; }
#view { display: flex; flex-direction: column; align-items: center; padding: 8px 0; }
#screen { image-rendering: pixelated; image-rendering: crisp-edges; cursor: default; touch-action: manipulation; }
#screen-text { position: absolute; left: -10000px; top: 0; width: 1px; height: 1px; overflow: hidden; }
#status { width: 100%; max-width: 960px; white-space: pre; overflow: hidden; background: #aaa; color: #000;
  padding: 2px 4px; box-sizing: border-box; margin-top: 4px; }
#notice { position: fixed; top: 40%; left: 50%; transform: translate(-50%, -50%); background: #aaa; color: #000;
  padding: 1em 2em; border: 2px solid #fff; }
#keybar { display: flex; flex-wrap: wrap; gap: 4px; margin-top: 6px; }
#keybar button { font: inherit; min-width: 3em; min-height: 2.5em; background: #222; color: #ddd;
  border: 1px solid #555; border-radius: 4px; }
#keybar button[aria-pressed="true"] { background: #0aa; color: #000; }
#typing { position: fixed; bottom: 0; left: 0; width: 1px; height: 1px; opacity: 0; border: 0; padding: 0; }
@media (hover: hover) and (pointer: fine) { #keybar { display: none; } }
)CSS";

constexpr const char* kScript = R"JS('use strict';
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
)JS";

std::string Replace(std::string text, const std::string& what, const std::string& with) {
    const size_t at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

std::string HtmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

PageAssets Page(const std::string& title) {
    return {Replace(kHtml, "@TITLE@", HtmlEscaped(title)), kScript, kStyle};
}

}  // namespace host::web
