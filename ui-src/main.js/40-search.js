// The search page: one Riot ID and platform in, the profile of that player out.

// Counts the searches; a search whose answer arrives after a later one was submitted is dropped.
let searchGeneration = 0;
// Monitor restarts of successive searches run one after another, so the last search's player is monitored.
let monitorRestart = Promise.resolve();

function restartMonitor(puuid, platform, isCurrent) {
  const run = async () => {
    if (!isCurrent()) return;
    if (state.monitorActive) {
      try {
        await invoke('stop_monitoring', {});
      } catch (e) {
        // A failed stop does not keep the new player from being monitored.
      }
    }
    try {
      const status = await invoke('start_monitoring', { puuid, platform });
      state.monitorActive = true;
      state.monitorStatus = status && status.inGame ? 'in-game' : 'monitoring';
      updateMonitorUI();
    } catch (e) {
      // The profile is shown all the same.
    }
  };
  monitorRestart = monitorRestart.then(run, run);
  return monitorRestart;
}

async function handleSearch(e) {
  e.preventDefault();
  hideError(dom.searchError);
  const gameName = dom.inputGameName.value.trim();
  const tagLine = dom.inputTagLine.value.trim();
  const platform = dom.inputPlatform.value;
  if (!gameName || !tagLine) {
    showError(dom.searchError, 'Please enter both Game Name and Tag Line.');
    return;
  }

  const generation = ++searchGeneration;
  const isCurrent = () => generation === searchGeneration;
  setLoading(dom.btnSearch, true);
  showOverlay();
  try {
    const [data] = await Promise.all([invoke('lookup_player', { gameName, tagLine, platform }), fetchDDragonVersion()]);
    if (!isCurrent()) return;
    state.playerData = data;
    state.platform = platform;
    const account = (data && data.account) || {};
    const shownName = account.gameName || gameName;
    const shownTag = account.tagLine || tagLine;
    if (!state.homeAccount) setHomeAccount(shownName, shownTag, platform);
    refreshLcuSummoner();
    renderProfile(data);
    showPage('profile');
    dom.headerPlayerName.textContent = `${shownName}#${shownTag}`;
    dom.headerPlayerName.classList.remove('hidden');
    loadMatchHistory(account.puuid, platform);
    await restartMonitor(account.puuid, platform, isCurrent);
  } catch (err) {
    if (isCurrent()) showError(dom.searchError, errorText(err, 'Failed to look up player.'));
  } finally {
    if (isCurrent()) {
      setLoading(dom.btnSearch, false);
      hideOverlay();
    }
  }
}

