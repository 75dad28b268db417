const HTML_ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

// Text for markup and for quoted attribute values: numbers as written, other empty values as nothing.
function escapeHTML(value) {
  if (typeof value === 'number') return String(value);
  if (!value) return '';
  return String(value).replace(/[&<>"']/g, (c) => HTML_ESCAPES[c]);
}
