// Start-up: wiring, the first page, and the automatic search for the player the program knows.
async function startupSearch() {
  await loadSettings();
  await refreshLcuSummoner();
  if (state.lcuSummoner) {
    submitSearch(state.lcuSummoner.gameName, state.lcuSummoner.tagLine, state.lcuSummoner.platform);
    return;
  }
  const config = state.currentConfig;
  if (config && config.lastGameName && config.lastTagLine) {
    const platform = config.platform || 'NA';
    setHomeAccount(config.lastGameName, config.lastTagLine, platform);
    submitSearch(config.lastGameName, config.lastTagLine, config.platform ? config.platform : undefined);
  }
}

function init() {
  const win = window.tavrix && window.tavrix.window ? window.tavrix.window.current() : null;
  wireFrame(win);
  initSelectLists();
  dom.searchForm.addEventListener('submit', handleSearch);
  dom.btnLiveGame.addEventListener('click', handleLiveGame);
  dom.btnMonitor.addEventListener('click', toggleMonitor);
  dom.updateBadge.addEventListener('click', downloadAndInstallUpdate);
  document.getElementById('btn-save-note').addEventListener('click', saveGameNote);
  document.getElementById('btn-export-json').addEventListener('click', () => exportMatchData('json'));
  document.getElementById('btn-export-csv').addEventListener('click', () => exportMatchData('csv'));
  watchPictureFailures();
  restMotionWhileAway();
  wireSettingsPage();
  wireTierListPage();
  wireLeaderboardPages();

  startUpdateChecks();
  initInfiniteScroll();
  initMatchDetailTabs();
  setupGameEventListeners();
  fetchDDragonVersion();
  showPage('search');
  restoreMonitorStatus();
  startupSearch();
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', init);
else init();
