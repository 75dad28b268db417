// Serves the staged front end the way the program's page protocol does: the same key derivation and fallbacks,
// the same content types, and on every HTML page the same content-security policy (read from the policies that
// the build writes beside the asset table), so the policy is enforced in every page test.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

function hexValue(c) {
  if (c >= '0' && c <= '9') return c.charCodeAt(0) - 48;
  if (c >= 'a' && c <= 'f') return c.charCodeAt(0) - 87;
  if (c >= 'A' && c <= 'F') return c.charCodeAt(0) - 55;
  return -1;
}

// Percent-decoding on bytes; a "%" not followed by two hexadecimal digits stays as it is.
export function percentDecode(text) {
  const bytes = [];
  const src = Buffer.from(text, 'latin1');
  for (let i = 0; i < src.length; ++i) {
    if (src[i] === 0x25 && i + 2 < src.length) {
      const hi = hexValue(String.fromCharCode(src[i + 1]));
      const lo = hexValue(String.fromCharCode(src[i + 2]));
      if (hi >= 0 && lo >= 0) {
        bytes.push(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    bytes.push(src[i]);
  }
  return Buffer.from(bytes).toString('latin1');
}

// The first key a request path asks for.
export function requestKey(urlPath) {
  let p = urlPath;
  if (p.endsWith('/')) p = p.slice(0, -1);
  let rest = percentDecode(p);
  if (rest === '') rest = 'index.html';
  else if (rest.startsWith('/')) rest = rest.slice(1);
  const parts = rest.split('/').filter((part) => part !== '' && part !== '.');
  return parts.length ? '/' + parts.join('/') : '/';
}

export function contentTypeFor(key) {
  const table = [['.html', 'text/html'], ['.htm', 'text/html'], ['.js', 'text/javascript'], ['.mjs', 'text/javascript'],
    ['.css', 'text/css'], ['.json', 'application/json'], ['.svg', 'image/svg+xml'], ['.png', 'image/png'],
    ['.ico', 'image/x-icon'], ['.woff2', 'font/woff2']];
  for (const [ext, type] of table) if (key.endsWith(ext)) return type;
  return 'application/octet-stream';
}

function readTree(root) {
  const files = new Map();
  const walk = (dir) => {
    for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, e.name);
      if (e.isDirectory()) walk(full);
      else if (e.isFile()) files.set('/' + path.relative(root, full).split(path.sep).join('/'), fs.readFileSync(full));
    }
  };
  walk(root);
  return files;
}

// Answers like the program: { status, headers, body, key }. The path excludes query and fragment.
export function servePage(files, policies, urlPath, windowOrigin) {
  const key = requestKey(urlPath);
  for (const k of [key, key + '.html', key + '/index.html', '/index.html']) {
    if (!files.has(k)) continue;
    const type = contentTypeFor(k);
    const headers = { 'Content-Type': type };
    if (type === 'text/html') {
      if (!(k in policies)) throw new Error(`no policy for ${k}: rebuild the page policies`);
      headers['Content-Security-Policy'] = policies[k];
    }
    return { status: 200, headers, body: files.get(k), key: k };
  }
  return { status: 500, headers: { 'Content-Type': 'text/plain', 'Access-Control-Allow-Origin': windowOrigin },
    body: Buffer.from('asset not found: ' + key), key: '' };
}

// Starts the server on a free loopback port. Every answered request is recorded in `requests` ({ path, key }).
export async function startPageServer({ root = process.env.TAVRIX_UI_DIR, policies = process.env.TAVRIX_PAGE_POLICIES } = {}) {
  if (!root || !fs.existsSync(root)) throw new Error('TAVRIX_UI_DIR does not name the staged front end (build first)');
  if (!policies || !fs.existsSync(policies)) throw new Error('TAVRIX_PAGE_POLICIES does not name the page policies (build first)');
  const files = readTree(root);
  const policyTable = JSON.parse(fs.readFileSync(policies, 'utf8'));
  const requests = [];
  const server = http.createServer((req, res) => {
    const raw = req.url || '/';
    const cut = raw.search(/[?#]/);
    const urlPath = cut < 0 ? raw : raw.slice(0, cut);
    const answer = servePage(files, policyTable, urlPath, `http://${req.headers.host}`);
    requests.push({ path: urlPath, key: answer.key });
    res.writeHead(answer.status, { ...answer.headers, 'Cache-Control': 'no-store' });
    res.end(answer.body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    origin,
    files,
    policies: policyTable,
    requests,
    url: (p = '/index.html') => origin + p,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
