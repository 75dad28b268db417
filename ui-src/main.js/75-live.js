// The live game page: the displayed player's running game, fetched once per opening; only its clock moves after.

async function handleLiveGame() {
  if (!state.playerData) return;
  setLoading(dom.btnLiveGame, true);
  try {
    const puuid = state.playerData.account && state.playerData.account.puuid;
    const data = await invoke('get_live_game', { puuid, platform: state.platform });
    renderLiveGame(data);
    showPage('live');
    startLiveTimer(data.gameInfo);
  } catch (err) {
    const text = errorText(err, '');
    if (text.includes('not currently in a game') || text.includes('NotInGame')) {
      showToast('Player is not currently in a live game');
    } else {
      showToast('Unable to load live game data');
    }
  } finally {
    setLoading(dom.btnLiveGame, false);
  }
}

function liveModeLabel(info) {
  const queue = info.gameQueueConfigId;
  if (Object.prototype.hasOwnProperty.call(QUEUE_NAMES, queue)) return QUEUE_NAMES[queue];
  return info.gameMode ? info.gameMode : 'CUSTOM';
}

function renderLiveGame(data) {
  if (data.ddragonVersion) state.ddragonVersion = data.ddragonVersion;
  state.liveGameData = data;
  const info = data.gameInfo || {};
  const participants = Array.isArray(info.participants) ? info.participants : [];
  const ranks = data.participantRanks || {};
  const champNames = data.championNames || {};
  const spellNames = data.spellNames || {};
  dom.liveMode.textContent = liveModeLabel(info);

  dom.blueTeamPlayers.innerHTML = '';
  dom.redTeamPlayers.innerHTML = '';
  const blue = document.createDocumentFragment();
  const red = document.createDocumentFragment();
  for (const p of participants) {
    if (!p) continue;
    if (p.teamId === 100) blue.append(createLivePlayerCard(p, ranks, champNames, spellNames, 'blue'));
    else if (p.teamId === 200) red.append(createLivePlayerCard(p, ranks, champNames, spellNames, 'red'));
  }
  dom.blueTeamPlayers.append(blue);
  dom.redTeamPlayers.append(red);
  renderBans(info.bannedChampions, champNames);
  loadLiveGameEnhancements(data);
}

function livePlayerName(p) {
  const objects = Array.isArray(p.gameCustomizationObjects) ? p.gameCustomizationObjects : [];
  const display = objects.find((o) => o && o.category === 'player-name-display');
  if (display && display.content) return display.content;
  if (typeof p.riotId === 'string' && p.riotId) return p.riotId;
  return `${String(p.puuid || '').slice(0, 8)}...`;
}

// The solo entry of a player, else the flex entry, else none.
function liveRankEntry(list) {
  const entries = Array.isArray(list) ? list : [];
  return entries.find((e) => e && e.queueType === 'RANKED_SOLO_5x5')
    || entries.find((e) => e && e.queueType === 'RANKED_FLEX_SR') || null;
}

function createLivePlayerCard(participant, ranks, champNames, spellNames, teamColor) {
  const p = participant;
  const key = Object.prototype.hasOwnProperty.call(champNames, String(p.championId)) ? champNames[String(p.championId)] : 'Unknown';
  const spell = (id) => (Object.prototype.hasOwnProperty.call(spellNames, String(id)) ? spellNames[String(id)] : '?');
  const puuid = p.puuid || '';
  const entry = puuid && Object.prototype.hasOwnProperty.call(ranks, puuid) ? liveRankEntry(ranks[puuid]) : null;
  let rank;
  if (entry) {
    const wr = calcWinrate(entry.wins || 0, entry.losses || 0);
    rank = `<span class="live-rank-badge ${rankClass(entry.tier)}">${escapeHTML(`${tierAbbrev(entry.tier)}${entry.rank ?? ''} ${entry.leaguePoints ?? 0}LP`)}</span>
      <span class="live-winrate ${wrClass(Number(wr))}">${escapeHTML(wr)}%</span>`;
  } else {
    rank = '<span class="live-rank-badge rank-low">N/A</span><span class="live-winrate wr-mid">-</span>';
  }
  const card = document.createElement('div');
  card.className = `live-player-card team-${teamColor}-card`;
  card.dataset.puuid = puuid;
  card.innerHTML = `
    <img class="live-champ-icon" src="${escapeHTML(ddragonImg('champion', key))}" alt="${escapeHTML(key)}">
    <div class="live-player-info">
      <span class="live-player-name">${escapeHTML(livePlayerName(p))}</span>
      <span class="live-champ-name">${escapeHTML(key)}</span>
    </div>
    <div class="live-spells"><span class="live-spell">${escapeHTML(spell(p.spell1Id))}</span><span class="live-spell">${escapeHTML(spell(p.spell2Id))}</span></div>
    ${rank}`;
  return card;
}

function renderBans(bannedChampions, champNames) {
  const blue = document.getElementById('blue-bans');
  const red = document.getElementById('red-bans');
  if (!blue || !red) return;
  blue.innerHTML = '';
  red.innerHTML = '';
  const bans = Array.isArray(bannedChampions) ? bannedChampions : [];
  for (const ban of bans) {
    if (!ban || !(ban.championId > 0)) continue;
    const id = String(ban.championId);
    if (!Object.prototype.hasOwnProperty.call(champNames, id)) continue;
    const img = document.createElement('img');
    img.className = 'ban-icon';
    img.src = ddragonImg('champion', champNames[id]);
    img.alt = champNames[id];
    img.title = champNames[id];
    (ban.teamId === 100 ? blue : red).append(img);
  }
}

function startLiveTimer(gameInfo) {
  if (state.liveTimerInterval) clearInterval(state.liveTimerInterval);
  const info = gameInfo || {};
  const start = Number(info.gameStartTime) || 0;
  const length = Number(info.gameLength) || 0;
  const tick = () => {
    let elapsed = length;
    if (start > 0) {
      elapsed = Math.floor((Date.now() - start) / 1000);
      if (elapsed < 0) elapsed = length;
    }
    dom.liveTime.textContent = formatDuration(elapsed);
  };
  tick();
  state.liveTimerInterval = setInterval(tick, 1000);
}

function loadLiveGameEnhancements(data) {
  const info = (data && data.gameInfo) || {};
  const participants = (Array.isArray(info.participants) ? info.participants : []).filter((p) => p);
  const team = (id) => participants.filter((p) => p.teamId === id && p.puuid).map((p) => p.puuid);
  detectAndShowPremades(team(100), state.platform, 100);
  detectAndShowPremades(team(200), state.platform, 200);
  for (const p of participants) {
    if (p.puuid) loadPregameForPlayer(p.puuid, p.championId, state.platform, data.championNames || {});
  }
  loadLiveObjectives();
}

function cardsOf(list, puuid) {
  return [...list.querySelectorAll('.live-player-card')].filter((c) => c.dataset.puuid === puuid);
}

async function detectAndShowPremades(puuids, platform, teamId) {
  try {
    const groups = await invoke('detect_premades', { puuids, platform });
    if (!Array.isArray(groups) || groups.length === 0) return;
    const list = teamId === 100 ? dom.blueTeamPlayers : dom.redTeamPlayers;
    for (const group of groups) {
      for (const member of (group && Array.isArray(group.members) ? group.members : [])) {
        for (const card of cardsOf(list, member)) {
          if (card.querySelector('.premade-badge')) continue;
          const badge = document.createElement('span');
          badge.className = 'premade-badge';
          badge.textContent = 'DUO';
          badge.title = 'Premade group detected';
          card.append(badge);
        }
      }
    }
  } catch (e) {
    // The cards stay as drawn.
  }
}

async function loadPregameForPlayer(puuid, championId, platform, champNames) {
  void champNames;
  try {
    const analysis = await invoke('get_pregame_analysis', { puuid, championId, platform });
    if (!analysis) return;
    const stats = analysis.recentStats || {};
    const games = Number(stats.games) || 0;
    const wr = games > 0 ? String(Math.round(((Number(stats.wins) || 0) / games) * 100)) : '0';
    for (const card of cardsOf(dom.pageLive, puuid)) {
      const infoBlock = card.querySelector('.live-player-info');
      if (!infoBlock || infoBlock.querySelector('.live-pregame-stats')) continue;
      const block = document.createElement('div');
      block.className = 'live-pregame-stats';
      block.innerHTML = `<span class="pregame-mastery">M${escapeHTML(analysis.masteryLevel ?? 0)}</span><span class="pregame-games">${escapeHTML(games)}G ${escapeHTML(wr)}%</span>`;
      infoBlock.append(block);
    }
  } catch (e) {
    // The cards stay as drawn.
  }
}

async function loadLiveObjectives() {
  try {
    const objectives = await invoke('get_live_objectives', {});
    if (!objectives) return;
    let timers = null;
    try {
      timers = await invoke('get_objective_timers', {});
    } catch (e) {
      timers = null;
    }
    if (!timers) return;
    const parts = [];
    if (timers.dragonRespawnSec > 0) parts.push(`Dragon: ${formatDuration(timers.dragonRespawnSec)}`);
    if (timers.baronRespawnSec > 0) parts.push(`Baron: ${formatDuration(timers.baronRespawnSec)}`);
    if (parts.length === 0) return;
    const infoBlock = document.getElementById('live-info');
    if (!infoBlock) return;
    for (const old of infoBlock.querySelectorAll('.live-obj-info')) old.remove();
    const note = document.createElement('span');
    note.className = 'live-obj-info';
    note.style.fontFamily = 'var(--font-mono)';
    note.style.fontSize = '12px';
    note.style.color = 'var(--cp-text-dim)';
    note.style.marginLeft = '12px';
    note.textContent = parts.join(' | ');
    infoBlock.append(note);
  } catch (e) {
    // No game runs on this computer: no note.
  }
}
