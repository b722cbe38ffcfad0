// Reference scenes drawn with a browser's canvas 2D context. test_fidelity.cpp
// draws the same scenes through Canvas; keep the two lists in step.
const FILTERS = [
  'brightness(0.6)', 'brightness(1.4)', 'contrast(0.7)', 'contrast(1.5)',
  'saturate(0.3)', 'saturate(1.9)', 'sepia(0.55)', 'grayscale(1)',
  'hue-rotate(90deg)', 'hue-rotate(200deg)',
  'saturate(1.9) contrast(1.2) hue-rotate(12deg)',
  'grayscale(1) contrast(1.6) brightness(0.88)',
  'sepia(0.75) contrast(1.15) brightness(0.95)',
  'contrast(1.45) saturate(1.1) brightness(0.94)',
];
const BLURS = [2, 6, 15, 30];
const OVERLAYS = [['#ff9a3c', 0.22], ['#2f8bff', 0.6], ['#ffffff', 0.5]];
const RADII = [4, 12, 40];

function picture() {
  const c = document.createElement('canvas');
  c.width = 64; c.height = 64;
  const g = c.getContext('2d');
  for (let i = 0; i < 8; ++i)
    for (let j = 0; j < 8; ++j) {
      g.fillStyle = `rgb(${i * 32 + 16},${j * 32 + 16},${((i + j) * 53) % 256})`;
      g.fillRect(i * 8, j * 8, 8, 8);
    }
  return c;
}

// A dark picture with a band of fine white strokes, like a caption burnt
// into a video: shrunk to 48 x 27 tiles, each tile should be its mean.
function strokes() {
  const c = document.createElement('canvas');
  c.width = 480; c.height = 270;
  const g = c.getContext('2d');
  const data = g.createImageData(480, 270);
  for (let y = 0; y < 270; ++y)
    for (let x = 0; x < 480; ++x) {
      const i = (y * 480 + x) * 4;
      const white = y >= 90 && y < 180 && x >= 60 && x < 420 && (x * 7 + y * 3) % 11 < 4;
      data.data[i] = white ? 255 : 20 + (x * 60 / 480 | 0);
      data.data[i + 1] = white ? 255 : 30;
      data.data[i + 2] = white ? 255 : 60 + (y * 60 / 270 | 0);
      data.data[i + 3] = 255;
    }
  g.putImageData(data, 0, 0);
  return c;
}

function scenes() {
  const pic = picture();
  const list = [];
  const add = (name, w, h, draw) => list.push({name, w, h, draw});
  FILTERS.forEach((f, n) => add(`filter_${n}`, 64, 64, ctx => {
    ctx.filter = f;
    ctx.drawImage(pic, 0, 0, 64, 64);
  }));
  BLURS.forEach(r => add(`blur_${r}`, 64, 64, ctx => {
    ctx.filter = `blur(${r}px)`;
    ctx.drawImage(pic, 12, 12, 40, 40);
  }));
  OVERLAYS.forEach(([color, alpha], n) => add(`softlight_${n}`, 64, 64, ctx => {
    ctx.drawImage(pic, 0, 0, 64, 64);
    ctx.globalCompositeOperation = 'soft-light';
    ctx.globalAlpha = alpha;
    ctx.fillStyle = color;
    ctx.fillRect(0, 0, 64, 64);
  }));
  add('vignette', 64, 64, ctx => {
    ctx.drawImage(pic, 0, 0, 64, 64);
    const R = Math.hypot(64, 64) / 2;
    const g = ctx.createRadialGradient(32, 32, 0.45 * R, 32, 32, R);
    g.addColorStop(0, 'rgba(0,0,0,0)');
    g.addColorStop(1, 'rgba(0,0,0,0.630)');
    ctx.fillStyle = g;
    ctx.fillRect(0, 0, 64, 64);
  });
  RADII.forEach(r => add(`roundrect_${r}`, 64, 64, ctx => {
    ctx.fillStyle = '#e03050';
    ctx.beginPath();
    ctx.roundRect(8, 16, 48, 32, Math.min(r, 16));
    ctx.fill();
  }));
  // Clip edges through pixels: a wipe's straight edge and a circle reveal.
  add('clip_wipe', 64, 64, ctx => {
    ctx.beginPath();
    ctx.rect(0, 0, 37.4, 64);
    ctx.clip();
    ctx.drawImage(pic, 0, 0, 64, 64);
  });
  add('clip_circle', 64, 64, ctx => {
    ctx.beginPath();
    ctx.arc(32, 32, 21.3, 0, 2 * Math.PI);
    ctx.clip();
    ctx.drawImage(pic, 0, 0, 64, 64);
  });
  add('text_outline', 200, 80, ctx => {
    ctx.font = '900 40px Archivo';
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.lineJoin = 'round';
    ctx.lineWidth = 8;
    ctx.strokeStyle = '#000000';
    ctx.strokeText('Hola ñú', 100, 40);
    ctx.fillStyle = '#ffd400';
    ctx.fillText('Hola ñú', 100, 40);
  });
  add('text_shadow', 200, 80, ctx => {
    ctx.font = 'italic 600 36px Archivo';
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.shadowColor = 'rgba(0,0,0,0.8)';
    ctx.shadowBlur = 8;
    ctx.shadowOffsetX = 3;
    ctx.shadowOffsetY = 4;
    ctx.fillStyle = '#ffffff';
    ctx.fillText('Sombra', 100, 40);
  });
  // The pixelated effect of a clip filling a 480 x 270 frame. The tiles are
  // shrunk at the high smoothing quality, which filters over every pixel
  // they cover (the default one samples a few and breaks the strokes up).
  add('pixel_strokes', 480, 270, ctx => {
    const tiles = document.createElement('canvas');
    tiles.width = 48; tiles.height = 27;
    const g = tiles.getContext('2d');
    g.imageSmoothingQuality = 'high';
    g.drawImage(strokes(), 0, 0, 48, 27);
    ctx.imageSmoothingEnabled = false;
    ctx.drawImage(tiles, 0, 0, 480, 270);
  });
  // Emoji from the colour bitmap face: a sticker, and emoji inside a text
  // where they fall back from Archivo.
  add('emoji_sticker', 260, 260, ctx => {
    ctx.font = STICKER_FONT(173);
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.fillText('\u{1F600}', 130, 130);
  });
  add('emoji_inline', 320, 80, ctx => {
    ctx.font = TEXT_FONT(40);
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.fillStyle = '#ffd400';
    ctx.fillText('Hola \u{1F389} ñú \u{1F525}', 160, 40);
  });
  return list;
}

const STICKER_FONT = px => `${px}px "Noto Color Emoji", "Segoe UI Emoji", "Apple Color Emoji", sans-serif`;
const TEXT_FONT = px => `900 ${px}px Archivo, "Noto Color Emoji"`;
// The advances of texts with and without emoji (test_text.cpp reads them).
const ADVANCES = [
  ['sticker_173', STICKER_FONT(173), '\u{1F600}'],
  ['sticker_96', STICKER_FONT(96), '\u{1F44D}\u{1F3FD}'],
  ['sticker_40', STICKER_FONT(40), '\u{2764}\u{FE0F}'],
  ['inline_40', TEXT_FONT(40), 'Hola \u{1F389} ñú \u{1F525}'],
  ['inline_96', TEXT_FONT(96), 'Vamos \u{1F680}\u{1F680}'],
  ['plain_96', TEXT_FONT(96), 'Vamos ya'],
];

async function run() {
  await Promise.all([document.fonts.load('900 40px Archivo'), document.fonts.load('italic 600 36px Archivo'),
                     document.fonts.load('40px "Noto Color Emoji"', '\u{1F600}')]);
  const out = document.getElementById('out');
  const measure = document.createElement('canvas').getContext('2d');
  for (const [name, font, text] of ADVANCES) {
    measure.font = font;
    out.textContent += `advance ${name} ${measure.measureText(text).width}\n`;
  }
  for (const s of scenes()) {
    const c = document.createElement('canvas');
    c.width = s.w; c.height = s.h;
    s.draw(c.getContext('2d'));
    out.textContent += `${s.name} ${c.toDataURL('image/png')}\n`;
  }
  out.textContent += 'END\n';
}
run();
