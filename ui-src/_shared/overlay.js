// The scaffolding of the in-game overlays. The page's own piece, joined before this one, gives PAGE:
//   contentId       the element the page fills
//   tickMs          the repeating timer
//   settingsEvery   polls (or ticks) between two reads of the settings
//   applyFontSize   whether the settings' font size applies to the content
//   work()          what one guarded poll does
//   firstTick(), tick()   what runs at start and on every tick (default: the guarded poll)
const overlayEl = document.getElementById('overlay');
const contentEl = document.getElementById(PAGE.contentId);
const BRIDGE_RETRY_MS = 200;
const SETTINGS_TIMEOUT_MS = 1500;

let pollBusy = false;
let settingsCounter = 0;
let pollInterval = null;

// The command's answer, or a rejection with Error('timeout') once `ms` have passed; a late answer is dropped.
function invokeWithTimeout(cmd, args, ms) {
  const invoke = window.tavrix.core.invoke;
  return Promise.race([
    invoke(cmd, args),
    new Promise((resolve, reject) => {
      setTimeout(() => reject(new Error('timeout')), ms);
    }),
  ]);
}

function isBridgeReady() {
  try {
    const api = window.tavrix;
    return !!(api && api.core && typeof api.core.invoke === 'function');
  } catch (e) {
    return false;
  }
}

async function applySettings() {
  try {
    const settings = await invokeWithTimeout('get_settings', {}, SETTINGS_TIMEOUT_MS);
    if (!settings) return;
    if (settings.overlayOpacity !== undefined) {
      overlayEl.style.background = `rgba(20, 20, 30, ${settings.overlayOpacity})`;
    }
    if (PAGE.applyFontSize && settings.overlayFontSize !== undefined) {
      contentEl.style.fontSize = `${settings.overlayFontSize}px`;
    }
  } catch (e) {
    // The styles stay as they are.
  }
}

function closeWindow() {
  try {
    window.tavrix.window.current().close().catch(() => {});
  } catch (e) {
    // The window stays open.
  }
}

function countTowardSettings() {
  settingsCounter += 1;
  if (settingsCounter >= PAGE.settingsEvery) {
    settingsCounter = 0;
    applySettings();
  }
}

// One poll at a time; a tick that falls inside a running poll is skipped and not counted.
async function poll() {
  if (pollBusy) return;
  pollBusy = true;
  try {
    await PAGE.work();
  } catch (e) {
    // The content keeps what it last showed.
  }
  pollBusy = false;
  countTowardSettings();
}

function startPolling() {
  if (pollInterval !== null) return;
  (PAGE.firstTick || poll)();
  pollInterval = setInterval(PAGE.tick || poll, PAGE.tickMs);
}

function stopPolling() {
  if (pollInterval === null) return;
  clearInterval(pollInterval);
  pollInterval = null;
}

// The content's new markup. Markup equal to what the element already shows is not written again, so an unchanged
// poll costs the web view no layout and no paint; otherwise only what changed is written: an element whose tag and
// attributes stay is kept (so its animation runs on) and only its changed texts are set, any other node is replaced.
let shownMarkup = null;
const incoming = document.createElement('template');
function setContent(html) {
  if (html === shownMarkup) return;
  incoming.innerHTML = html;
  patchChildren(contentEl, incoming.content);
  shownMarkup = html;
}

function sameElementOrText(have, want) {
  if (have.nodeType !== want.nodeType) return false;
  if (have.nodeType !== Node.ELEMENT_NODE) return have.nodeType === Node.TEXT_NODE;
  if (have.nodeName !== want.nodeName || have.attributes.length !== want.attributes.length) return false;
  for (const attr of want.attributes) {
    if (have.getAttribute(attr.name) !== attr.value) return false;
  }
  return true;
}

function patchChildren(into, from) {
  const wanted = [...from.childNodes];
  wanted.forEach((want, i) => {
    const have = into.childNodes[i];
    if (!have) into.appendChild(want);
    else if (!sameElementOrText(have, want)) into.replaceChild(want, have);
    else if (want.nodeType === Node.TEXT_NODE) {
      if (have.nodeValue !== want.nodeValue) have.nodeValue = want.nodeValue;
    } else patchChildren(have, want);
  });
  while (into.childNodes.length > wanted.length) into.removeChild(into.lastChild);
}

function showIdle(text) {
  setContent(`<div class="overlay-idle">${escapeHTML(text)}</div>`);
}

function init() {
  if (!isBridgeReady()) {
    setTimeout(init, BRIDGE_RETRY_MS);
    return;
  }
  const closeBtn = document.getElementById('close-btn');
  if (closeBtn) closeBtn.addEventListener('click', closeWindow);
  applySettings();
  startPolling();
}
