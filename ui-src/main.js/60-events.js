// What happens outside the page: the native events, the game monitor's controls on the profile page, the return
// banner, pop-up messages, the update badge, and the League client's region as a page platform.
const LCU_PLATFORMS = {
  NA1: 'NA', EUW1: 'EUW', EUN1: 'EUNE', KR: 'KR', BR1: 'BR', LA1: 'LAN', LA2: 'LAS', OC1: 'OCE', TR1: 'TR', RU: 'RU',
  JP1: 'JP', PH2: 'PH', SG2: 'SG', TH2: 'TH', TW2: 'TW', VN2: 'VN', ME1: 'ME',
};

const TOAST_MS = 3000;
const MONITOR_MESSAGE_MS = 4000;
const UPDATE_FIRST_CHECK_MS = 3000;
const UPDATE_CHECK_INTERVAL_MS = 1800000;

function lcuRegionToPlatform(region) {
  if (!region) return 'NA';
  const upper = String(region).toUpperCase();
  return Object.prototype.hasOwnProperty.call(LCU_PLATFORMS, upper) ? LCU_PLATFORMS[upper] : region;
}

function updateMonitorUI() {
  const text = dom.btnMonitor.querySelector('.btn-text');
  if (text) text.textContent = state.monitorActive ? 'STOP MONITORING' : 'START MONITORING';
  dom.monitorStatus.classList.toggle('hidden', !state.monitorActive);
  dom.monitorStatus.classList.remove('monitoring', 'in-game');
  if (state.monitorStatus === 'monitoring') {
    dom.monitorStatus.classList.add('monitoring');
    dom.monitorStatusText.textContent = 'MONITORING';
  } else if (state.monitorStatus === 'in-game') {
    dom.monitorStatus.classList.add('in-game');
    dom.monitorStatusText.textContent = 'IN GAME';
  } else {
    dom.monitorStatusText.textContent = 'IDLE';
  }
}

// The champ-select page's loaders, when that page is part of the build.
function champSelectLoader() {
  return typeof loadChampSelect === 'function' ? loadChampSelect : null;
}

function updateReturnBanner() {
  const banner = document.getElementById('return-banner');
  if (!banner) return;
  if (state.currentPage !== 'profile') {
    banner.classList.add('hidden');
    return;
  }
  if (state.champSelectActive) {
    banner.textContent = 'Return to Champion Select';
    banner.onclick = () => {
      showPage('champ-select');
      const load = champSelectLoader();
      if (load) load();
    };
    banner.classList.remove('hidden');
  } else if (state.monitorStatus === 'in-game') {
    banner.textContent = 'Return to Live Game';
    banner.onclick = () => handleLiveGame();
    banner.classList.remove('hidden');
  } else {
    banner.onclick = null;
    banner.classList.add('hidden');
  }
}

function showMonitorMessage(msg) {
  dom.monitorStatusText.textContent = msg;
  setTimeout(() => {
    if (state.monitorStatus === 'monitoring') dom.monitorStatusText.textContent = 'MONITORING';
  }, MONITOR_MESSAGE_MS);
}

async function toggleMonitor() {
  if (!state.playerData) return;
  setLoading(dom.btnMonitor, true);
  let startedWithoutGame = false;
  try {
    if (state.monitorActive) {
      await invoke('stop_monitoring', {});
      state.monitorActive = false;
      state.monitorStatus = 'idle';
    } else {
      const puuid = state.playerData.account && state.playerData.account.puuid;
      const status = await invoke('start_monitoring', { puuid, platform: state.platform });
      state.monitorActive = true;
      if (status && status.inGame === true) {
        state.monitorStatus = 'in-game';
      } else {
        state.monitorStatus = 'monitoring';
        startedWithoutGame = true;
      }
    }
  } catch (err) {
    window.alert(errorText(err, '') || 'Monitor error.');
  } finally {
    setLoading(dom.btnMonitor, false);
    updateMonitorUI();
  }
  if (startedWithoutGame) showMonitorMessage('Not currently in game \u2014 monitoring started');
}

async function restoreMonitorStatus() {
  let status;
  try {
    status = await invoke('get_monitor_status', {});
  } catch (e) {
    return;
  }
  if (!status || status.active !== true) return;
  state.monitorActive = true;
  state.monitorStatus = status.inGame ? 'in-game' : 'monitoring';
  updateMonitorUI();
}

function showToast(msg) {
  const container = document.getElementById('toast-container');
  if (!container) return;
  const toast = document.createElement('div');
  toast.className = 'toast';
  toast.textContent = msg;
  container.append(toast);
  setTimeout(() => {
    toast.addEventListener('animationend', () => toast.remove(), { once: true });
    toast.classList.add('toast-out');
  }, TOAST_MS);
}

async function checkForUpdate() {
  let info;
  try {
    info = await invoke('check_for_update', {});
  } catch (e) {
    return;
  }
  if (!info || info.updateAvailable !== true) return;
  state.updateInfo = info;
  dom.updateBadge.classList.remove('hidden');
  dom.updateBadgeText.textContent = 'UPDATE';
}

async function downloadAndInstallUpdate() {
  if (state.updateDownloading || !state.updateInfo) return;
  state.updateDownloading = true;
  dom.updateBadge.classList.add('downloading');
  dom.updateBadgeText.textContent = 'DOWNLOADING...';
  try {
    await invoke('download_and_install_update', { downloadUrl: state.updateInfo.downloadUrl });
    await window.tavrix.window.current().close();
  } catch (e) {
    state.updateDownloading = false;
    dom.updateBadge.classList.remove('downloading');
    dom.updateBadgeText.textContent = 'UPDATE';
    showToast('Update failed \u2014 click to retry');
  }
}

function startUpdateChecks() {
  setTimeout(checkForUpdate, UPDATE_FIRST_CHECK_MS);
  setInterval(checkForUpdate, UPDATE_CHECK_INTERVAL_MS);
}

function onChampSelect() {
  state.champSelectActive = true;
  if (state.currentPage === 'champ-select') {
    const load = champSelectLoader();
    if (load) load();
  } else if (state.currentPage === 'profile') {
    updateReturnBanner();
  }
}

function onSummonerDetected(summoner) {
  if (!summoner || !summoner.gameName || !summoner.tagLine) return;
  const { gameName, tagLine } = summoner;
  const platform = summoner.platform ? lcuRegionToPlatform(summoner.platform) : 'NA';
  state.lcuSummoner = { gameName, tagLine, platform };
  setHomeAccount(gameName, tagLine, platform);
  const status = document.getElementById('lcu-status');
  const text = document.getElementById('lcu-status-text');
  if (status) status.classList.remove('hidden');
  if (text) text.textContent = `League Client Detected \u2014 ${gameName}#${tagLine}`;
  if (state.currentPage === 'search' && !state.playerData) {
    submitSearch(gameName, tagLine, platform);
  } else {
    dom.inputGameName.value = gameName;
    dom.inputTagLine.value = tagLine;
    dom.inputPlatform.value = platform;
  }
}

const GAME_EVENT_HANDLERS = {
  'game-started': () => {
    state.monitorStatus = 'in-game';
    state.champSelectActive = false;
    updateMonitorUI();
    updateReturnBanner();
    if (state.playerData) handleLiveGame();
  },
  'game-ended': () => {
    state.monitorStatus = 'monitoring';
    state.champSelectActive = false;
    if (state.liveTimerInterval) clearInterval(state.liveTimerInterval);
    state.liveTimerInterval = null;
    updateMonitorUI();
    updateReturnBanner();
    if (state.playerData && (state.currentPage === 'live' || state.currentPage === 'champ-select')) {
      showPage('profile');
      loadMatchHistory(state.playerData.account && state.playerData.account.puuid, state.platform);
    }
  },
  'postgame-ready': () => {
    if (state.playerData && state.currentPage === 'profile') {
      loadMatchHistory(state.playerData.account && state.playerData.account.puuid, state.platform);
    }
  },
  'lcu-champ-select': onChampSelect,
  'lcu-gameflow-phase': (phase) => {
    if (phase === 'ChampSelect') {
      onChampSelect();
      return;
    }
    state.champSelectActive = false;
    if (state.currentPage === 'profile') updateReturnBanner();
  },
  'lcu-end-of-game': () => {
    if (typeof loadEndOfGameStats === 'function') loadEndOfGameStats();
  },
  'lcu-summoner-detected': onSummonerDetected,
};

function setupGameEventListeners() {
  const events = window.tavrix && window.tavrix.event;
  if (!events) return;
  for (const [name, handler] of Object.entries(GAME_EVENT_HANDLERS)) {
    events.listen(name, (event) => handler(event ? event.payload : undefined)).catch(() => {});
  }
}
