// Shared tables, the command call, formatting, pictures and busy states. Pure at the top level: only tables and
// functions, so every page piece may use them.
const QUEUE_NAMES = {
  420: 'Ranked Solo/Duo',
  440: 'Ranked Flex',
  400: 'Normal Draft',
  430: 'Normal Blind',
  450: 'ARAM',
  1700: 'Arena',
  2400: 'ARAM Mayhem',
  2401: 'ARAM Mayhem',
  2403: 'ARAM Mayhem',
  2405: 'ARAM Mayhem',
};

const TIER_ABBREV = {
  IRON: 'I', BRONZE: 'B', SILVER: 'S', GOLD: 'G', PLATINUM: 'P', EMERALD: 'E', DIAMOND: 'D', MASTER: 'M',
  GRANDMASTER: 'GM', CHALLENGER: 'C',
};
const HIGH_TIERS = ['MASTER', 'GRANDMASTER', 'CHALLENGER'];
const MID_TIERS = ['DIAMOND', 'EMERALD', 'PLATINUM', 'GOLD'];

// Page -> the navigation button that marks it as current.
const NAV_LINK_MAP = {
  profile: 'btn-profile-nav',
  'tier-list': 'btn-tier-list',
  'champion-detail': 'btn-tier-list',
  leaderboard: 'btn-leaderboard',
  'multi-search': 'btn-multi-search-nav',
  settings: 'btn-settings',
};

const DDRAGON_BASE = '@TAVRIX_DDRAGON_BASE@';
const DDRAGON_FALLBACK_VERSION = '14.1.1';

function $(selector) {
  return document.querySelector(selector);
}

function $$(selector) {
  return document.querySelectorAll(selector);
}

// Resolves with the command's answer; rejects with its error text.
function invoke(cmd, args) {
  const api = window.tavrix;
  if (!api || !api.core) return Promise.reject('The native bridge is not available');
  return api.core.invoke(cmd, args || {});
}

// The text of a rejection: the rejection itself when it is a text, else its message, else the fallback.
function errorText(err, fallback) {
  if (typeof err === 'string') return err;
  if (err && typeof err.message === 'string' && err.message) return err.message;
  return fallback;
}

function formatDuration(seconds) {
  const total = Math.max(0, Math.floor(Number(seconds) || 0));
  const s = total % 60;
  return `${Math.floor(total / 60)}:${s < 10 ? '0' : ''}${s}`;
}

function formatKDA(k, d, a) {
  return `${k} / ${d} / ${a}`;
}

function calcKDAr(k, d, a) {
  return d === 0 ? (k + a).toFixed(1) : ((k + a) / d).toFixed(1);
}

function calcWinrate(wins, losses) {
  const games = wins + losses;
  if (games === 0) return 0;
  return ((wins / games) * 100).toFixed(1);
}

function formatNumber(n) {
  return n >= 1000 ? `${(n / 1000).toFixed(1)}k` : String(n);
}

function queueName(queueId) {
  return Object.prototype.hasOwnProperty.call(QUEUE_NAMES, queueId) ? QUEUE_NAMES[queueId] : 'Custom';
}

function tierAbbrev(tier) {
  if (!tier) return '?';
  const upper = String(tier).toUpperCase();
  return Object.prototype.hasOwnProperty.call(TIER_ABBREV, upper) ? TIER_ABBREV[upper] : String(tier).charAt(0);
}

function rankClass(tier) {
  const upper = String(tier || '').toUpperCase();
  if (HIGH_TIERS.includes(upper)) return 'rank-high';
  if (MID_TIERS.includes(upper)) return 'rank-mid';
  return 'rank-low';
}

function wrClass(wr) {
  if (wr >= 55) return 'wr-high';
  if (wr >= 48) return 'wr-mid';
  return 'wr-low';
}

// Safe as element content and inside a quoted attribute value. Absent values give ""; numbers are written out.
function escapeHTML(value) {
  if (value === null || value === undefined) return '';
  return String(value).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);
}

// A Data Dragon picture address; the version and the id are encoded as path segments.
function ddragonImg(type, id) {
  const v = encodeURIComponent(String(state.ddragonVersion || DDRAGON_FALLBACK_VERSION));
  const name = encodeURIComponent(String(id));
  switch (type) {
    case 'champion': return `${DDRAGON_BASE}/cdn/${v}/img/champion/${name}.png`;
    case 'profileicon': return `${DDRAGON_BASE}/cdn/${v}/img/profileicon/${name}.png`;
    case 'item': return `${DDRAGON_BASE}/cdn/${v}/img/item/${name}.png`;
    case 'spell': return `${DDRAGON_BASE}/cdn/${v}/img/spell/${name}.png`;
    default: return '';
  }
}

async function fetchDDragonVersion() {
  try {
    const version = await invoke('get_ddragon_version', {});
    if (version) state.ddragonVersion = version;
  } catch (e) {
    // The version last known (or the fallback) stays.
  }
}

function setLoading(btn, loading) {
  if (!btn) return;
  const text = btn.querySelector('.btn-text');
  const loader = btn.querySelector('.btn-loader');
  if (text) text.classList.toggle('hidden', loading);
  if (loader) loader.classList.toggle('hidden', !loading);
  btn.disabled = loading;
}

function showError(el, msg) {
  el.textContent = msg;
  el.classList.remove('hidden');
}

function hideError(el) {
  el.classList.add('hidden');
  el.textContent = '';
}

function showOverlay() {
  dom.loadingOverlay.classList.remove('hidden');
}

function hideOverlay() {
  dom.loadingOverlay.classList.add('hidden');
}

function applyTheme(theme) {
  const value = theme || 'dark-cyber';
  document.documentElement.setAttribute('data-theme', value);
  try {
    localStorage.setItem('tavrix-theme', value);
  } catch (e) {
    // Not kept, but shown for the rest of this page's life.
  }
}

