// The profile page: header, ranked cards and the match history gathered from three sources.

// Increased by every fresh load of the match list: a further page started before it drops its answer.
let matchHistoryGeneration = 0;

function renderProfile(data) {
  const account = (data && data.account) || {};
  const summoner = (data && data.summoner) || {};
  const icon = ddragonImg('profileicon', summoner.profileIconId);
  dom.profileIcon.src = icon;
  dom.profileIcon.alt = 'Profile Icon';
  dom.navPlayerAvatar.src = icon;

  dom.playerLevel.textContent = `Lv ${summoner.summonerLevel ?? ''}`;
  dom.playerName.textContent = account.gameName || 'Unknown';
  // The whole name on hover, also where the row cuts it.
  dom.playerName.title = dom.playerName.textContent;
  dom.playerTagline.textContent = `#${account.tagLine || '???'}`;

  renderRankedCards((data && data.rankedEntries) || []);

  dom.matchHistoryList.innerHTML = '';
  dom.matchHistoryEmpty.classList.add('hidden');
  state.matchHistoryOffset = 0;
  state.matchHistoryDone = false;
  state.matchHistoryLoading = false;

  dom.playerTagsSection.classList.add('hidden');
  dom.playerTags.innerHTML = '';
  profileGeneration += 1;
  dom.championPoolSection.classList.add('hidden');
  dom.roleStatsSection.classList.add('hidden');
  dom.lpHistorySection.classList.add('hidden');
  loadProfileEnhancements(account.puuid, state.platform);
}

function renderRankedCards(entries) {
  const list = Array.isArray(entries) ? entries : [];
  const solo = list.find((e) => e && e.queueType === 'RANKED_SOLO_5x5');
  const flex = list.find((e) => e && e.queueType === 'RANKED_FLEX_SR');
  dom.rankedCards.innerHTML = '';
  dom.rankedCards.append(createRankedCard('SOLO/DUO', solo), createRankedCard('FLEX', flex));
}

function createRankedCard(label, entry) {
  const card = document.createElement('div');
  card.className = 'ranked-card';
  const header = `<div class="ranked-card-header">
      <span class="ranked-queue-name">${escapeHTML(label)}</span>
      ${entry && entry.hotStreak ? '<span class="ranked-hot-streak">HOT STREAK</span>' : ''}
    </div>`;
  if (!entry) {
    card.innerHTML = `${header}<div class="ranked-unranked">UNRANKED</div>`;
    return card;
  }
  const wins = entry.wins || 0;
  const losses = entry.losses || 0;
  const wr = calcWinrate(wins, losses);
  card.innerHTML = `${header}
    <div class="ranked-tier-row">
      <span class="ranked-tier">${escapeHTML(entry.tier)}</span>
      <span class="ranked-rank">${escapeHTML(entry.rank)}</span>
      <span class="ranked-lp">${escapeHTML(entry.leaguePoints)} LP</span>
    </div>
    <div class="ranked-stats">
      <div class="ranked-stat"><span class="ranked-stat-label">WINS</span><span class="ranked-stat-value stat-wins">${escapeHTML(wins)}</span></div>
      <div class="ranked-stat"><span class="ranked-stat-label">LOSSES</span><span class="ranked-stat-value stat-losses">${escapeHTML(losses)}</span></div>
      <div class="ranked-stat"><span class="ranked-stat-label">WINRATE</span><span class="ranked-stat-value">${escapeHTML(wr)}%</span></div>
      <div class="ranked-stat"><span class="ranked-stat-label">GAMES</span><span class="ranked-stat-value">${escapeHTML(wins + losses)}</span></div>
    </div>
    <div class="winrate-bar-container"><div class="winrate-bar"><div class="winrate-bar-fill" style="width: ${Number(wr)}%"></div></div></div>`;
  return card;
}

// True when the profile shown is the League client's logged-in player (name and tag, ASCII case ignored): only
// then is the client's own history a source of this profile.
function isLcuPlayerShown() {
  const lcu = state.lcuSummoner;
  const account = state.playerData && state.playerData.account;
  if (!lcu || !account || !account.gameName || !account.tagLine) return false;
  const fold = (v) => String(v).replace(/[A-Z]/g, (c) => c.toLowerCase());
  return fold(lcu.gameName) === fold(account.gameName) && fold(lcu.tagLine) === fold(account.tagLine);
}

// The four requests of one page of the list, each failure an empty answer.
async function fetchHistorySources(puuid, platform, start) {
  const withStart = (args) => (start === undefined ? args : { ...args, start });
  const asList = (p) => p.then((v) => (Array.isArray(v) ? v : []), () => []);
  const lcu = isLcuPlayerShown() ? asList(invoke('get_lcu_match_history', withStart({ puuid, count: 20 }))) : Promise.resolve([]);
  const [riot, client, stored, names] = await Promise.all([
    asList(invoke('get_match_history', withStart({ puuid, platform, count: 10 }))),
    lcu,
    asList(invoke('get_stored_match_history', withStart({ puuid, count: 20 }))),
    invoke('get_champion_names_map', {}).then((v) => (v && typeof v === 'object' ? v : {}), () => ({})),
  ]);
  return { riot, client, stored, names };
}

// Champion names for the League client's and the store's matches, the match cache, and the hand-over of the
// client's games for storing.
function completeSources(puuid, sources) {
  const complete = (m) => {
    const participants = (m && m.info && Array.isArray(m.info.participants)) ? m.info.participants : [];
    for (const p of participants) {
      if (!p.championName && p.championId !== 0 && p.championId !== undefined && p.championId !== null) {
        const name = sources.names[String(p.championId)];
        p.championName = name === undefined ? null : name;
      }
    }
    if (m && m.metadata && m.metadata.matchId) lcuMatchCache[m.metadata.matchId] = m;
  };
  sources.client.forEach(complete);
  if (sources.client.length > 0) invoke('persist_lcu_matches', { puuid, matches: sources.client }).catch(() => {});
  sources.stored.forEach(complete);
}

function gameIdOf(m) {
  return m && m.info ? m.info.gameId : undefined;
}

function mergeAndDedup(riotMatches, lcuMatches) {
  const seen = new Set();
  const merged = [];
  for (const m of riotMatches) {
    merged.push(m);
    seen.add(gameIdOf(m));
  }
  for (const m of lcuMatches) {
    const id = gameIdOf(m);
    if (seen.has(id)) continue;
    seen.add(id);
    merged.push(m);
  }
  const created = (m) => Number((m && m.info && m.info.gameCreation) || 0);
  return merged.sort((a, b) => created(b) - created(a));
}

function appendMatchCards(list, puuid) {
  const fragment = document.createDocumentFragment();
  for (const m of list) {
    const card = createMatchCard(m, puuid);
    if (card) fragment.append(card);
  }
  dom.matchHistoryList.append(fragment);
}

async function loadMatchHistory(puuid, platform) {
  dom.matchHistoryLoading.classList.remove('hidden');
  dom.matchHistoryEmpty.classList.add('hidden');
  dom.matchHistoryList.innerHTML = '';
  state.matchHistoryOffset = 0;
  state.matchHistoryDone = false;
  state.matchHistoryLoading = true;
  const generation = profileGeneration;
  const listGeneration = ++matchHistoryGeneration;
  const isCurrent = () => generation === profileGeneration && listGeneration === matchHistoryGeneration;
  try {
    const sources = await fetchHistorySources(puuid, platform);
    completeSources(puuid, sources);
    if (!isCurrent()) return;
    const merged = mergeAndDedup(sources.riot, [...sources.client, ...sources.stored]);
    dom.matchHistoryLoading.classList.add('hidden');
    state.matchHistoryLoading = false;
    if (merged.length === 0) {
      dom.matchHistoryEmpty.textContent = 'No recent matches found.';
      dom.matchHistoryEmpty.classList.remove('hidden');
      state.matchHistoryDone = true;
      return;
    }
    appendMatchCards(merged, puuid);
    state.matchHistoryOffset = sources.riot.length;
    if (sources.riot.length < 10) state.matchHistoryDone = true;
  } catch (err) {
    if (!isCurrent()) return;
    dom.matchHistoryLoading.classList.add('hidden');
    state.matchHistoryLoading = false;
    state.matchHistoryDone = true;
    dom.matchHistoryEmpty.textContent = `Failed to load match history: ${errorText(err, 'Unknown error')}`;
    dom.matchHistoryEmpty.classList.remove('hidden');
  }
}

async function loadMoreMatches() {
  if (state.matchHistoryLoading || state.matchHistoryDone || !state.playerData) return;
  state.matchHistoryLoading = true;
  dom.matchHistoryLoading.classList.remove('hidden');
  const generation = profileGeneration;
  const listGeneration = matchHistoryGeneration;
  const isCurrent = () => generation === profileGeneration && listGeneration === matchHistoryGeneration;
  const puuid = state.playerData.account && state.playerData.account.puuid;
  try {
    const sources = await fetchHistorySources(puuid, state.platform, state.matchHistoryOffset);
    completeSources(puuid, sources);
    if (!isCurrent()) return;
    const shown = new Set([...dom.matchHistoryList.querySelectorAll('.match-card')].map((c) => c.dataset.gameId));
    const fresh = mergeAndDedup(sources.riot, [...sources.client, ...sources.stored])
      .filter((m) => !shown.has(String(gameIdOf(m))));
    dom.matchHistoryLoading.classList.add('hidden');
    state.matchHistoryLoading = false;
    if (fresh.length === 0) {
      state.matchHistoryDone = true;
      return;
    }
    appendMatchCards(fresh, puuid);
    state.matchHistoryOffset += sources.riot.length;
    if (sources.riot.length < 10) state.matchHistoryDone = true;
  } catch (err) {
    if (!isCurrent()) return;
    dom.matchHistoryLoading.classList.add('hidden');
    state.matchHistoryLoading = false;
    state.matchHistoryDone = true;
  }
}

function initInfiniteScroll() {
  const watcher = new IntersectionObserver((entries) => {
    for (const entry of entries) {
      if (entry.isIntersecting && state.currentPage === 'profile') loadMoreMatches();
    }
  }, { threshold: 0.1 });
  watcher.observe(dom.matchHistorySentinel);
}

function createMatchCard(match, puuid) {
  const info = (match && match.info) || {};
  const participants = Array.isArray(info.participants) ? info.participants : [];
  const p = participants.find((x) => x && x.puuid === puuid);
  if (!p) return null;

  const result = p.win ? 'win' : 'loss';
  const champion = p.championName || 'Unknown';
  const cs = (p.totalMinionsKilled || 0) + (p.neutralMinionsKilled || 0);
  const damage = p.totalDamageDealtToChampions || 0;
  const items = [p.item0, p.item1, p.item2, p.item3, p.item4, p.item5, p.item6].map((id) => (id
    ? `<img class="match-item-icon" src="${escapeHTML(ddragonImg('item', id))}" alt="">`
    : '<div class="match-item-icon"></div>')).join('');

  const card = document.createElement('div');
  card.className = `match-card ${result}`;
  card.dataset.gameId = String(info.gameId);
  card.innerHTML = `
    <img class="match-champion-icon" src="${p.championName ? escapeHTML(ddragonImg('champion', p.championName)) : ''}" alt="${escapeHTML(champion)}">
    <div class="match-result-indicator ${result}">${p.win ? 'WIN' : 'LOSS'}</div>
    <div class="match-info-main">
      <div class="match-champion-name">${escapeHTML(champion)}</div>
      <div class="match-queue-type">${escapeHTML(queueName(info.queueId))}</div>
    </div>
    <div class="match-stats">
      <div class="match-kda">
        <div>${escapeHTML(formatKDA(p.kills, p.deaths, p.assists))}</div>
        <div class="match-kda-ratio">${escapeHTML(calcKDAr(p.kills, p.deaths, p.assists))} KDA</div>
      </div>
      <div class="match-cs">${escapeHTML(cs)} CS</div>
      <div class="match-damage">${escapeHTML(formatNumber(damage))} dmg</div>
      <div class="match-items">${items}</div>
      <div class="match-duration">${escapeHTML(formatDuration(Math.floor(info.gameDuration || 0)))}</div>
    </div>`;
  const icon = card.querySelector('.match-champion-icon');
  icon.addEventListener('error', () => {
    if (icon.getAttribute('src')) icon.setAttribute('src', '');
  });
  for (const img of card.querySelectorAll('img.match-item-icon')) {
    img.addEventListener('error', () => img.classList.add('picture-failed'));
  }
  const matchId = match && match.metadata ? match.metadata.matchId : undefined;
  card.addEventListener('click', () => openMatchDetail(matchId));
  return card;
}

