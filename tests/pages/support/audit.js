// What a person sees of a drawn page, measured inside the page: the same script runs in Chromium (the page tests)
// and in WebKitGTK (the desktop page tests). It defines `window.__tavrixAudit(options)`, which answers
//   { texts, contrast: [...], overlaps: [...], wraps: [...], multiline: [...], clipped: [...], missing: [...] }
// with one entry for each fault found:
// - contrast: a text whose rendered colour against the composited backgrounds of its ancestors is below 4.5:1
//   (3:1 for text of 24 px, or 18.66 px bold, and larger), in view or not (scrolled away, below the fold);
// - overlaps: two text boxes of the page's own flow that cover each other, or two of `options.controls`;
// - wraps: a text of `options.oneLine` (tab labels) broken onto more than one line;
// - multiline: an element of `options.rows` whose texts do not lie on one line;
// - clipped: an element that cuts off its content without a scroll bar (a text ending in an ellipsis excepted);
// - missing: a character of a text that no face of the system draws (it shows as the faces' box for a missing
//   glyph), in view or not.
// `options.exclude`: selectors of layers that lie above the page by design (toasts, menus, the loading overlay);
// `options.panel`: the selector of a panel whose background counts at full opacity (the overlays' panel, drawn over
// the game).
(() => {
  const parse = (text) => {
    const srgb = /color\(srgb ([^)]+)\)/.exec(text || '');
    if (srgb) {
      const p = srgb[1].split(/[\s/]+/).filter(Boolean).map(Number);
      return [p[0] * 255, p[1] * 255, p[2] * 255, p.length > 3 ? p[3] : 1];
    }
    const m = /rgba?\(([^)]+)\)/.exec(text || '');
    if (!m) return null;
    const p = m[1].split(/[\s,/]+/).filter(Boolean).map(Number);
    return [p[0], p[1], p[2], p.length > 3 ? p[3] : 1];
  };
  const over = (top, under) => {
    const a = top[3];
    return [0, 1, 2].map((i) => top[i] * a + under[i] * (1 - a)).concat(1);
  };
  const luminance = (c) => {
    const [r, g, b] = c.slice(0, 3).map((v) => {
      const s = v / 255;
      return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const ratio = (a, b) => {
    const la = luminance(a);
    const lb = luminance(b);
    return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
  };
  const hex = (c) => '#' + c.slice(0, 3).map((v) => Math.round(v).toString(16).padStart(2, '0')).join('');

  const describe = (el) => {
    let s = el.tagName.toLowerCase();
    if (el.id) s += '#' + el.id;
    if (el.classList.length) s += '.' + [...el.classList].join('.');
    return s;
  };

  // The element and its ancestors, outermost first.
  const chain = (el) => {
    const out = [];
    for (let e = el; e && e.nodeType === 1; e = e.parentElement) out.unshift(e);
    return out;
  };

  // Styles, and what follows from them for an element and its ancestors, read once per audit (nothing changes while
  // it runs); an audit of a large page otherwise reads the same ancestors' styles for every text below them.
  let styles = new Map();
  let shown = new Map();
  let opacities = new Map();
  const style = (el) => {
    let cs = styles.get(el);
    if (!cs) {
      cs = getComputedStyle(el);
      styles.set(el, cs);
    }
    return cs;
  };
  // Whether the element and all its ancestors are displayed and not fully transparent.
  function displayed(el) {
    if (!el) return true;
    let d = shown.get(el);
    if (d === undefined) {
      const cs = style(el);
      d = cs.display !== 'none' && Number(cs.opacity) !== 0 && displayed(el.parentElement);
      shown.set(el, d);
    }
    return d;
  }
  // The product of the opacities of the element and its ancestors.
  function opacityOf(el) {
    if (!el) return 1;
    let o = opacities.get(el);
    if (o === undefined) {
      o = Number(style(el).opacity) * opacityOf(el.parentElement);
      opacities.set(el, o);
    }
    return o;
  }

  function visible(el) {
    return displayed(el) && style(el).visibility === 'visible';
  }

  // The colours the background of `el` may have behind its text: the ancestors' background colours composited
  // from the root down (each at its opacity), and for a gradient each of its colour stops in turn.
  function backgrounds(el, panel) {
    let layers = [[255, 255, 255, 1]];
    for (const e of chain(el)) {
      const cs = style(e);
      const opacity = opacityOf(e);
      const full = panel && e.matches(panel);
      const colour = parse(cs.backgroundColor);
      if (colour && colour[3] > 0) {
        const c = full ? [colour[0], colour[1], colour[2], 1] : [colour[0], colour[1], colour[2], colour[3] * opacity];
        layers = layers.map((l) => over(c, l));
      }
      const stops = (cs.backgroundImage.match(/rgba?\([^)]+\)/g) || []).map(parse).filter((c) => c[3] > 0);
      if (stops.length && cs.backgroundImage.includes('gradient')) {
        const next = [];
        for (const l of layers) for (const s of stops) next.push(over([s[0], s[1], s[2], s[3] * opacity], l));
        layers = next;
      }
    }
    return layers;
  }

  // The box the text can be seen in: the viewport narrowed by its element and every ancestor that clips overflow.
  function clipOf(el) {
    let box = { left: 0, top: 0, right: innerWidth, bottom: innerHeight };
    for (let e = el; e && e !== document.documentElement; e = e.parentElement) {
      const cs = style(e);
      if (cs.overflowX !== 'visible' || cs.overflowY !== 'visible') {
        const r = e.getBoundingClientRect();
        box = { left: Math.max(box.left, r.left), top: Math.max(box.top, r.top), right: Math.min(box.right, r.right), bottom: Math.min(box.bottom, r.bottom) };
      }
      if (cs.position === 'fixed') break;
    }
    return box;
  }

  function lineBoxes(node) {
    const range = document.createRange();
    range.selectNodeContents(node);
    return [...range.getClientRects()].filter((r) => r.width > 0.5 && r.height > 0.5);
  }

  // Whether a box between a text and `outer` (not `outer` itself) scrolls, so the text can be reached.
  function inScroller(el, outer) {
    for (let e = el; e && e !== outer; e = e.parentElement) {
      const cs = style(e);
      if (['auto', 'scroll'].includes(cs.overflowY) || ['auto', 'scroll'].includes(cs.overflowX)) return true;
    }
    return false;
  }

  // Whether a style rule gives the element's scroll bar a size (`::-webkit-scrollbar`, alone or after a selector
  // that the element matches).
  const scrollbarRules = [];
  function collectRules(rules) {
    for (const r of rules) {
      if (r.cssRules && !r.selectorText) collectRules(r.cssRules);
      else if (r.selectorText && r.selectorText.includes('::-webkit-scrollbar')) scrollbarRules.push(r);
    }
  }
  function styledScrollbar(el, side) {
    if (!scrollbarRules.length) for (const sheet of document.styleSheets) { try { collectRules(sheet.cssRules); } catch (e) { /* another origin */ } }
    return scrollbarRules.some((r) => r.selectorText.split(',').some((sel) => {
      const m = /^(.*)::-webkit-scrollbar$/.exec(sel.trim());
      if (!m) return false;
      const base = m[1].trim();
      return (!base || base === '*' || el.matches(base)) && parseFloat(r.style.getPropertyValue(side)) > 0;
    }));
  }

  // Whether no face draws the character in this font: drawn on a canvas, it looks as an unassigned code point does
  // (the box of a missing glyph). Code points below U+0080, spaces, marks, controls and format characters are not asked.
  const glyphCanvas = document.createElement('canvas');
  glyphCanvas.width = 64;
  glyphCanvas.height = 64;
  const glyphs = new Map();
  const pictureOf = (font, text) => {
    const c = glyphCanvas.getContext('2d', { willReadFrequently: true });
    c.font = font;
    c.clearRect(0, 0, 64, 64);
    c.fillText(text, 8, 44);
    const data = c.getImageData(0, 0, 64, 64).data;
    let out = `${Math.round(c.measureText(text).width)}:`;
    for (let i = 3; i < data.length; i += 4) out += data[i] > 127 ? '1' : '0';
    return out;
  };
  function missingGlyph(font, ch) {
    const key = `${font}\u0000${ch}`;
    let missing = glyphs.get(key);
    if (missing === undefined) {
      if (!glyphs.has(font)) glyphs.set(font, pictureOf(font, '\u0378'));
      missing = pictureOf(font, ch) === glyphs.get(font);
      glyphs.set(key, missing);
    }
    return missing;
  }
  const askGlyph = (ch) => ch.codePointAt(0) >= 0x80 && !/[\p{Z}\p{M}\p{Cc}\p{Cf}]/u.test(ch);

  window.__tavrixAudit = (options = {}) => {
    styles = new Map();
    shown = new Map();
    opacities = new Map();
    const exclude = (options.exclude || []).join(',');
    const out = { texts: 0, contrast: [], overlaps: [], wraps: [], multiline: [], clipped: [], missing: [] };
    const boxes = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const text = node.textContent.replace(/\s+/g, ' ').trim();
      const el = node.parentElement;
      if (!text || !el || ['SCRIPT', 'STYLE', 'OPTION', 'TEMPLATE', 'NOSCRIPT'].includes(el.tagName)) continue;
      if (!visible(el)) continue;
      // A picture character (an emoji) is drawn in its own colours.
      const pictures = /^[\p{Extended_Pictographic}\u{FE0F}\u{200D}\s]+$/u.test(text);
      const clip = clipOf(el);
      const drawn = lineBoxes(node);
      // Its contrast counts wherever the text lies (a box that scrolls brings it into view); the rest only for
      // what is in view now.
      if (!drawn.length) continue;
      const rects = drawn.filter((r) => r.right > clip.left + 1 && r.left < clip.right - 1 && r.bottom > clip.top + 1 && r.top < clip.bottom - 1);
      if (rects.length) out.texts += 1;
      const cs = style(el);
      const size = parseFloat(cs.fontSize);
      const bold = Number(cs.fontWeight) >= 700 || cs.fontWeight === 'bold';
      const bound = size >= 24 || (size >= 18.66 && bold) ? 3 : 4.5;
      const colour = parse(el instanceof SVGElement ? cs.fill : cs.color);
      // An input's placeholder and a select's own text are drawn by the control; their colour is the element's.
      if (!colour && !pictures) out.contrast.push({ text: text.slice(0, 40), element: describe(el), ratio: 0, bound, color: cs.color, background: '?', size });
      if (colour && !pictures) {
        const opacity = colour[3] * opacityOf(el);
        let worst = null;
        for (const bg of backgrounds(el, options.panel)) {
          const fg = over([colour[0], colour[1], colour[2], opacity], bg);
          const r = ratio(fg, bg);
          if (!worst || r < worst.ratio) worst = { ratio: r, fg: hex(fg), bg: hex(bg) };
        }
        if (worst && worst.ratio < bound - 0.005) {
          out.contrast.push({ text: text.slice(0, 40), element: describe(el), ratio: Math.round(worst.ratio * 100) / 100, bound,
            color: worst.fg, background: worst.bg, size });
        }
      }
      const font = `${cs.fontStyle} ${cs.fontWeight} 32px ${cs.fontFamily}`;
      for (const ch of new Set(text)) {
        if (askGlyph(ch) && missingGlyph(font, ch)) {
          out.missing.push({ text: text.slice(0, 40), element: describe(el), char: `U+${ch.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}` });
        }
      }
      if (!rects.length) continue;
      const excluded = exclude && el.closest(exclude);
      if (!excluded) {
        for (const r of rects) {
          boxes.push({ node, el, text, r: { left: Math.max(r.left, clip.left), right: Math.min(r.right, clip.right),
            top: Math.max(r.top, clip.top), bottom: Math.min(r.bottom, clip.bottom) } });
        }
      }
      if (options.oneLine && el.closest(options.oneLine)) {
        const tops = new Set(rects.map((r) => Math.round(r.top)));
        if (tops.size > 1) out.wraps.push({ text: text.slice(0, 40), element: describe(el), lines: tops.size });
      }
    }

    // Two text boxes overlap when they share more than a pixel each way (line boxes of one text never do).
    for (let i = 0; i < boxes.length; ++i) {
      for (let j = i + 1; j < boxes.length; ++j) {
        const a = boxes[i];
        const b = boxes[j];
        if (a.node === b.node) continue;
        const w = Math.min(a.r.right, b.r.right) - Math.max(a.r.left, b.r.left);
        const h = Math.min(a.r.bottom, b.r.bottom) - Math.max(a.r.top, b.r.top);
        if (w > 2 && h > 2) {
          out.overlaps.push({ a: a.text.slice(0, 30), aElement: describe(a.el), b: b.text.slice(0, 30), bElement: describe(b.el),
            width: Math.round(w), height: Math.round(h) });
        }
      }
    }

    // Controls (buttons, links, fields) must not lie over each other either: a control over another takes its
    // clicks, whatever text either shows.
    if (options.controls) {
      const controls = [...document.querySelectorAll(options.controls)].filter((el) => visible(el) && !(exclude && el.closest(exclude)))
        .map((el) => {
          const r = el.getBoundingClientRect();
          const c = clipOf(el.parentElement || el);
          return { el, r: { left: Math.max(r.left, c.left), right: Math.min(r.right, c.right), top: Math.max(r.top, c.top), bottom: Math.min(r.bottom, c.bottom) } };
        })
        .filter((b) => b.r.right - b.r.left > 1 && b.r.bottom - b.r.top > 1);
      for (let i = 0; i < controls.length; ++i) {
        for (let j = i + 1; j < controls.length; ++j) {
          const a = controls[i];
          const b = controls[j];
          if (a.el.contains(b.el) || b.el.contains(a.el)) continue;
          const w = Math.min(a.r.right, b.r.right) - Math.max(a.r.left, b.r.left);
          const h = Math.min(a.r.bottom, b.r.bottom) - Math.max(a.r.top, b.r.top);
          if (w > 2 && h > 2) {
            out.overlaps.push({ a: a.el.textContent.replace(/\s+/g, ' ').trim().slice(0, 30), aElement: describe(a.el),
              b: b.el.textContent.replace(/\s+/g, ' ').trim().slice(0, 30), bElement: describe(b.el), width: Math.round(w), height: Math.round(h) });
          }
        }
      }
    }

    if (options.rows) {
      for (const row of document.querySelectorAll(options.rows)) {
        if (!visible(row)) continue;
        const tops = [];
        const w = document.createTreeWalker(row, NodeFilter.SHOW_TEXT);
        for (let n = w.nextNode(); n; n = w.nextNode()) {
          if (!n.textContent.trim() || !visible(n.parentElement)) continue;
          for (const r of lineBoxes(n)) tops.push([r.top, r.bottom]);
        }
        // One line: every text box shares the vertical middle of the first.
        const mid = tops.length ? (tops[0][0] + tops[0][1]) / 2 : 0;
        if (tops.some(([t, b]) => t > mid || b < mid)) out.multiline.push({ element: describe(row), text: row.textContent.replace(/\s+/g, ' ').trim().slice(0, 60) });
      }
    }

    // Cut off: content larger than a box that neither scrolls nor shows an ellipsis.
    for (const el of document.body.querySelectorAll('*')) {
      if (!visible(el) || (exclude && el.closest(exclude))) continue;
      const cs = style(el);
      const hiddenX = cs.overflowX === 'hidden' || cs.overflowX === 'clip';
      const hiddenY = cs.overflowY === 'hidden' || cs.overflowY === 'clip';
      if (!hiddenX && !hiddenY) continue;
      if (cs.textOverflow === 'ellipsis') continue;
      if (!el.textContent.trim()) continue;
      // Only what holds text counts: a decoration larger than its box (a glow, a picture) is no loss.
      const inner = el.getBoundingClientRect();
      let cut = null;
      const w = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
      for (let n = w.nextNode(); n && !cut; n = w.nextNode()) {
        const t = n.textContent.trim();
        if (!t || !visible(n.parentElement) || inScroller(n.parentElement, el)) continue;
        const pcs = style(n.parentElement);
        if (pcs.textOverflow === 'ellipsis' && n.parentElement !== el) {
          // cut by its own ellipsis box, not by this one, when it lies inside this box
          const pr = n.parentElement.getBoundingClientRect();
          if (pr.left >= inner.left - 1 && pr.right <= inner.right + 1 && pr.top >= inner.top - 1 && pr.bottom <= inner.bottom + 1) continue;
        }
        for (const r of lineBoxes(n)) {
          if ((hiddenX && (r.right > inner.right + 1 || r.left < inner.left - 1)) || (hiddenY && (r.bottom > inner.bottom + 1 || r.top < inner.top - 1))) {
            cut = t.slice(0, 40);
            break;
          }
        }
      }
      if (cut) out.clipped.push({ element: describe(el), text: cut });
    }

    // A box that scrolls must show its scroll bar: the system's own bars (WebKitGTK's overlay bars) show only while
    // scrolling, so only a bar the page styles is a sign that there is more.
    for (const el of [document.documentElement, document.body, ...document.body.querySelectorAll('*')]) {
      if (!visible(el) || (exclude && el.closest(exclude))) continue;
      const cs = style(el);
      const scrollsY = ['auto', 'scroll'].includes(cs.overflowY) && el.scrollHeight > el.clientHeight + 1;
      const scrollsX = ['auto', 'scroll'].includes(cs.overflowX) && el.scrollWidth > el.clientWidth + 1;
      if ((scrollsY || scrollsX) && !styledScrollbar(el, scrollsY ? 'width' : 'height')) {
        out.clipped.push({ element: describe(el), text: `${el.textContent.replace(/\s+/g, ' ').trim().slice(0, 30)} (scrolls without a scroll bar)` });
      }
    }
    return out;
  };
})();
