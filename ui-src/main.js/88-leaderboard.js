// The leaderboard (one apex league, twenty rows at a time as the page scrolls) and the multi-search.

const lbState = { entries: [], displayed: 0, loading: false, loadingGeneration: 0, generation: 0, PAGE_SIZE: 20 };

function lbPlatform() {
  return state.platform || 'NA';
}

function lbMessage(html) {
  return `<div class="ta-empty">${html}</div>`;
}

async function loadLeaderboard() {
  const tier = document.getElementById('lb-tier-select').value;
  const queue = document.getElementById('lb-queue-select').value;
  const platform = lbPlatform();
  const button = document.getElementById('btn-lb-load');
  const table = document.getElementById('leaderboard-table');
  setLoading(button, true);
  table.innerHTML = lbMessage('<span class="spinner"></span> Loading...');
  lbState.entries = [];
  lbState.displayed = 0;
  const gen = ++lbState.generation;
  try {
    const league = await invoke(`get_${tier}_league`, { platform, queue });
    if (gen !== lbState.generation) return;
    const entries = league && Array.isArray(league.entries) ? league.entries : [];
    if (entries.length === 0) {
      table.innerHTML = lbMessage('No entries found.');
      return;
    }
    lbState.entries = entries;
    table.innerHTML = `<div class="lb-header"><span>#</span><span>Player</span><span>LP</span><span>W</span><span>L</span><span>WR%</span></div>`;
    await loadNextPage(platform, gen);
  } catch (err) {
    if (gen !== lbState.generation) return;
    table.innerHTML = lbMessage(`Failed to load leaderboard: ${escapeHTML(errorText(err, 'Unknown error'))}`);
  } finally {
    setLoading(button, false);
  }
}

async function loadNextPage(platform, gen) {
  if ((lbState.loading && lbState.loadingGeneration === gen) || lbState.displayed >= lbState.entries.length) return;
  const table = document.getElementById('leaderboard-table');
  lbState.loading = true;
  lbState.loadingGeneration = gen;
  const spinner = document.createElement('div');
  spinner.className = 'lb-page-spinner';
  spinner.innerHTML = '<span class="spinner"></span>';
  table.append(spinner);
  const entries = lbState.entries;
  const start = lbState.displayed;
  const end = Math.min(start + lbState.PAGE_SIZE, entries.length);
  const batch = entries.slice(start, end);
  const puuids = batch.filter((e) => e && e.puuid && !e.summonerName).map((e) => e.puuid);
  if (puuids.length > 0) {
    try {
      const names = await invoke('resolve_summoner_names', { puuids, platform });
      if (gen !== lbState.generation) return;
      for (const item of listOf(names)) {
        if (!item || !item.name) continue;
        const target = batch.find((e) => e && e.puuid === item.puuid);
        if (target) target.summonerName = item.name;
      }
    } catch (err) {
      // Rows are drawn with the names known.
    }
  }
  if (gen !== lbState.generation) return;
  spinner.remove();
  table.insertAdjacentHTML('beforeend', batch.map((e, i) => {
    const k = start + i;
    const wins = Number(e.wins) || 0;
    const losses = Number(e.losses) || 0;
    const wr = wins + losses > 0 ? ((wins / (wins + losses)) * 100).toFixed(1) : '0.0';
    return `<div class="lb-row" data-lb-idx="${k}">
      <span class="lb-rank">${k + 1}</span>
      <span class="lb-name">${e.summonerName ? escapeHTML(e.summonerName) : 'Unknown'}</span>
      <span class="lb-lp">${escapeHTML(e.leaguePoints)}</span>
      <span class="lb-wins">${escapeHTML(e.wins)}</span>
      <span class="lb-losses">${escapeHTML(e.losses)}</span>
      <span class="lb-wr">${wr}%</span>
    </div>`;
  }).join(''));
  lbState.displayed = end;
  lbState.loading = false;
}

function initLeaderboardScroll() {
  const page = document.getElementById('page-leaderboard');
  page.addEventListener('scroll', () => {
    if ((lbState.loading && lbState.loadingGeneration === lbState.generation) || lbState.displayed >= lbState.entries.length) return;
    if (page.scrollTop + page.clientHeight >= page.scrollHeight - 100) loadNextPage(lbPlatform(), lbState.generation);
  });
}

function onLeaderboardClick(e) {
  const row = e.target instanceof Element ? e.target.closest('.lb-row') : null;
  if (!row) return;
  const entry = lbState.entries[Number(row.dataset.lbIdx)];
  const name = entry && entry.summonerName ? String(entry.summonerName) : '';
  const cut = name.lastIndexOf('#');
  if (cut <= 0) return;
  const gameName = name.slice(0, cut);
  const tagLine = name.slice(cut + 1);
  if (!gameName || !tagLine) return;
  navigateToPlayer(gameName, tagLine, lbPlatform());
}

async function navigateToPlayer(gameName, tagLine, platform) {
  showOverlay();
  try {
    const data = await invoke('lookup_player', { gameName, tagLine, platform });
    await fetchDDragonVersion();
    state.playerData = data;
    state.platform = platform;
    renderProfile(data);
    showPage('profile');
    dom.headerPlayerName.textContent = `${gameName}#${tagLine}`;
    dom.headerPlayerName.classList.remove('hidden');
    const account = (data && data.account) || {};
    loadMatchHistory(account.puuid, platform);
  } catch (err) {
    showToast(errorText(err, 'Failed to look up player.'));
  } finally {
    hideOverlay();
  }
}

async function handleMultiSearch() {
  const lines = document.getElementById('multi-search-input').value.trim().split(/\r?\n|\r/).filter((l) => l.includes('#'));
  if (lines.length === 0) {
    showToast('Enter at least one Riot ID');
    return;
  }
  const players = lines.map((l) => {
    const parts = l.split('#');
    return [parts[0].trim(), parts[1].trim()];
  });
  const platform = document.getElementById('ms-platform').value;
  const button = document.getElementById('btn-multi-search');
  const results = document.getElementById('multi-search-results');
  setLoading(button, true);
  results.innerHTML = lbMessage('<span class="spinner"></span> Searching...');
  try {
    const rows = listOf(await invoke('multi_search', { players, platform }));
    if (rows.length === 0) {
      results.innerHTML = lbMessage('No players found.');
      return;
    }
    results.innerHTML = `<div class="ms-header"><span>Player</span><span>Rank</span><span>LP</span><span>Games</span><span>WR%</span></div>${rows.map((r) => `<div class="ms-row">
        <span class="ms-name">${escapeHTML(r.gameName)}#${escapeHTML(r.tagLine)}</span>
        <span class="ms-rank">${escapeHTML(r.tier)} ${escapeHTML(r.rank)}</span>
        <span class="ms-lp">${escapeHTML(r.leaguePoints)}</span>
        <span class="ms-games">${escapeHTML(r.games)}</span>
        <span class="ms-wr">${(Number(r.winRate || 0) * 100).toFixed(1)}%</span>
      </div>`).join('')}`;
  } catch (err) {
    results.innerHTML = lbMessage('Search failed.');
  } finally {
    setLoading(button, false);
  }
}

function wireLeaderboardPages() {
  document.getElementById('btn-lb-load').addEventListener('click', loadLeaderboard);
  document.getElementById('leaderboard-table').addEventListener('click', onLeaderboardClick);
  document.getElementById('btn-multi-search').addEventListener('click', handleMultiSearch);
  initLeaderboardScroll();
}
