// One piece of a joined page script (the staged file marks each piece with "// NAME" on a line of its own, a shared
// piece with "// _shared/NAME"), evaluated on its own so that its pure functions can be tested directly. The piece
// sees only the names given.
import fs from 'node:fs';
import path from 'node:path';

export function pieceSource(file, piece) {
  const text = fs.readFileSync(path.join(process.env.TAVRIX_UI_DIR, file), 'utf8');
  const marker = `\n// ${piece}\n`;
  const start = text.indexOf(marker);
  if (start < 0) throw new Error(`${file} has no piece ${piece}`);
  const rest = text.slice(start + marker.length);
  const next = rest.search(/\n\/\/ (?:\d\d-[\w.-]+|_[\w.-]+\/[\w.-]+)\.js\n/);
  return next < 0 ? rest.replace(/\}\)\(\);\s*$/, '') : rest.slice(0, next + 1);
}

// The functions `names` of a piece, with `scope` ({ name: value }) as the names it may use from the other pieces.
export function loadPiece(file, piece, names, scope = {}) {
  const source = pieceSource(file, piece);
  const params = Object.keys(scope);
  const body = `'use strict';\n${source}\nreturn { ${names.join(', ')} };`;
  return new Function(...params, body)(...params.map((k) => scope[k]));
}

// An expression that builds a fresh copy of the given pieces in a page (over the page's own document and bridge)
// and leaves `names` on window.__unit, for page.evaluate. Evaluated as an expression, so the page policy's script
// rules do not apply to it.
export function pieceInstance(file, pieces, names) {
  const source = pieces.map((p) => pieceSource(file, p)).join('\n');
  return `(() => { 'use strict';\n${source}\nwindow.__unit = { ${names.join(', ')} }; return true; })()`;
}
