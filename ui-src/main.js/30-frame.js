// The frame: page switching, going back, the accounts the frame knows, the recent-players menu.
function showPage(pageName) {
  for (const page of $$('.page')) page.classList.remove('active');
  const section = document.getElementById(`page-${pageName}`);
  if (section) section.classList.add('active');
  state.currentPage = pageName;

  for (const link of $$('.nav-link')) link.classList.remove('active');
  const navId = Object.prototype.hasOwnProperty.call(NAV_LINK_MAP, pageName) ? NAV_LINK_MAP[pageName] : null;
  const nav = navId && document.getElementById(navId);
  if (nav) nav.classList.add('active');

  if (pageName === 'search') {
    dom.btnBack.classList.add('hidden');
    dom.headerPlayerName.classList.add('hidden');
  } else {
    dom.btnBack.classList.remove('hidden');
  }

  updateBackToCurrentUI();
  if (pageName === 'profile') {
    updateReturnBanner();
  } else {
    const banner = document.getElementById('return-banner');
    if (banner) banner.classList.add('hidden');
  }

  if (pageName !== 'live' && state.liveTimerInterval) {
    clearInterval(state.liveTimerInterval);
    state.liveTimerInterval = null;
  }
}

function navigateBack() {
  switch (state.currentPage) {
    case 'live':
    case 'match-detail':
      showPage('profile');
      break;
    case 'champion-detail':
      showPage('tier-list');
      break;
    case 'settings':
    case 'leaderboard':
    case 'multi-search':
    case 'champ-select':
    case 'tier-list':
      showPage(state.playerData ? 'profile' : 'search');
      break;
    case 'profile':
      showPage('search');
      dom.headerPlayerName.classList.add('hidden');
      break;
    default:
      break;
  }
}

function setHomeAccount(gameName, tagLine, platform) {
  state.homeAccount = { gameName, tagLine, platform };
  updateBackToCurrentUI();
}

function updateBackToCurrentUI() {
  const home = state.homeAccount;
  const shown = state.playerData && state.playerData.account;
  const lower = (v) => String(v || '').toLowerCase();
  const differs = !!(home && shown) &&
    (lower(shown.gameName) !== lower(home.gameName) || lower(shown.tagLine) !== lower(home.tagLine));
  const visible = differs && state.currentPage === 'profile';
  dom.btnBackToCurrent.classList.toggle('hidden', !visible);
}

async function refreshLcuSummoner() {
  let summoner;
  try {
    summoner = await invoke('get_lcu_summoner', {});
  } catch (e) {
    return;
  }
  if (!summoner || !summoner.gameName || !summoner.tagLine) return;
  const platform = summoner.platform ? lcuRegionToPlatform(summoner.platform) : 'NA';
  state.lcuSummoner = { gameName: summoner.gameName, tagLine: summoner.tagLine, platform };
  setHomeAccount(summoner.gameName, summoner.tagLine, platform);
  const status = document.getElementById('lcu-status');
  if (status) {
    status.classList.remove('hidden');
    const text = document.getElementById('lcu-status-text');
    if (text) text.textContent = `League Client Detected \u2014 ${summoner.gameName}#${summoner.tagLine}`;
  }
  updateBackToCurrentUI();
}

function populateHistoryMenu() {
  const history = state.currentConfig && Array.isArray(state.currentConfig.searchHistory)
    ? state.currentConfig.searchHistory : [];
  if (history.length === 0) {
    dom.historyMenu.innerHTML = '<div class="history-empty">No recent players</div>';
    return;
  }
  dom.historyMenu.innerHTML = history.map((entry) => `
    <div class="history-item" data-name="${escapeHTML(entry.gameName)}" data-tag="${escapeHTML(entry.tagLine)}" data-platform="${escapeHTML(entry.platform)}">
      <span class="history-item-name">${escapeHTML(entry.gameName)}#${escapeHTML(entry.tagLine)}</span>
      <span class="history-item-platform">${escapeHTML(entry.platform)}</span>
    </div>`).join('');
}

// Fills the search form and submits it as a user would (the platform field is left alone when not given).
function submitSearch(gameName, tagLine, platform) {
  dom.inputGameName.value = gameName;
  dom.inputTagLine.value = tagLine;
  if (platform !== undefined) dom.inputPlatform.value = platform;
  dom.searchForm.dispatchEvent(new Event('submit', { bubbles: true, cancelable: true }));
}

function wireFrame(win) {
  const windowOp = (op) => () => {
    if (win) op(win).catch(() => {});
  };
  dom.btnWinMinimize.addEventListener('click', windowOp((w) => w.minimize()));
  dom.btnWinMaximize.addEventListener('click', windowOp((w) => w.toggleMaximize()));
  dom.btnWinClose.addEventListener('click', windowOp((w) => w.close()));

  dom.btnBack.addEventListener('click', navigateBack);
  document.addEventListener('keydown', (e) => {
    if (e.key === 'Escape' && state.currentPage !== 'search') navigateBack();
  });

  dom.btnHistory.addEventListener('click', async (e) => {
    e.stopPropagation();
    await loadSettings();
    populateHistoryMenu();
    dom.historyMenu.classList.toggle('hidden');
  });
  dom.historyMenu.addEventListener('click', (e) => {
    const item = e.target instanceof Element ? e.target.closest('.history-item') : null;
    if (!item) return;
    dom.historyMenu.classList.add('hidden');
    submitSearch(item.dataset.name, item.dataset.tag, item.dataset.platform);
  });
  document.addEventListener('click', () => dom.historyMenu.classList.add('hidden'));

  dom.btnBackToCurrent.addEventListener('click', (e) => {
    e.preventDefault();
    const account = state.homeAccount || state.lcuSummoner;
    if (account) submitSearch(account.gameName, account.tagLine, account.platform);
  });

  dom.btnSettings.addEventListener('click', () => {
    loadSettings();
    showPage('settings');
  });
  dom.btnLeaderboard.addEventListener('click', () => showPage('leaderboard'));
  dom.btnMultiSearchNav.addEventListener('click', () => showPage('multi-search'));
  dom.btnProfileNav.addEventListener('click', () => {
    if (state.playerData) showPage('profile');
    else if (state.lcuSummoner) submitSearch(state.lcuSummoner.gameName, state.lcuSummoner.tagLine, state.lcuSummoner.platform || 'NA');
    else showPage('search');
  });
}

