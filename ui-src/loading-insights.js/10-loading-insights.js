// The loading-screen insights: both teams with champion, name, rank and ranked win rate, loaded once through the
// monitored player's live game; the window closes itself 30 s after play has begun.
const PAGE = { contentId: 'insights-content', tickMs: 3000, settingsEvery: 30, firstTick: loadData, tick: loadingTick };
const STATUS_TIMEOUT_MS = 2000;
const LIVE_GAME_TIMEOUT_MS = 15000;
const CLIENT_TIMEOUT_MS = 3000;
const CLOSE_AFTER_START_MS = 30000;
const BLUE_TEAM = 100;

let dataLoaded = false;
let gameStarted = false;

function loadingTick() {
  if (!dataLoaded) loadData();
  checkGameStarted();
  countTowardSettings();
}

async function loadData() {
  if (pollBusy || dataLoaded) return;
  pollBusy = true;
  let game;
  try {
    const status = await invokeWithTimeout('get_monitor_status', {}, STATUS_TIMEOUT_MS);
    if (!status || !status.puuid || !status.platform) {
      showIdle('No active monitor');
      pollBusy = false;
      return;
    }
    game = await invokeWithTimeout('get_live_game', { puuid: status.puuid, platform: status.platform }, LIVE_GAME_TIMEOUT_MS);
    dataLoaded = true;
  } catch (e) {
    showIdle('Loading game data...');
    pollBusy = false;
    return;
  }
  pollBusy = false;
  try {
    renderGame(game);
  } catch (e) {
    // The content keeps what it last showed.
  }
}

async function checkGameStarted() {
  if (gameStarted) return;
  try {
    const data = await invokeWithTimeout('get_game_client_data', {}, CLIENT_TIMEOUT_MS);
    if (!gameStarted && data && data.activePlayer && data.activePlayer.level >= 1) {
      gameStarted = true;
      setTimeout(closeWindow, CLOSE_AFTER_START_MS);
    }
  } catch (e) {
    // Tried again on the next tick.
  }
}

function rankEntry(entries) {
  return entries.find((e) => e && e.queueType === 'RANKED_SOLO_5x5') ||
    entries.find((e) => e && e.queueType === 'RANKED_FLEX_SR') || null;
}

// The solo queue's win rate, else that of the first entry whatever its queue.
function winRate(entries) {
  const entry = entries.find((e) => e && e.queueType === 'RANKED_SOLO_5x5') || entries[0];
  if (!entry) return '--';
  const wins = entry.wins || 0;
  const games = wins + (entry.losses || 0);
  if (games <= 0) return '--';
  return `${Math.round((wins / games) * 100)}%`;
}

function displayName(participant) {
  const objects = Array.isArray(participant.gameCustomizationObjects) ? participant.gameCustomizationObjects : [];
  const shown = objects.find((o) => o && o.category === 'player-name-display');
  if (shown && shown.content) return shown.content;
  if (typeof participant.riotId === 'string' && participant.riotId) return participant.riotId;
  const puuid = typeof participant.puuid === 'string' ? participant.puuid.slice(0, 8) : '';
  return puuid || 'Player';
}

function ownValue(object, key) {
  return Object.prototype.hasOwnProperty.call(object, key) ? object[key] : undefined;
}

function playerCard(participant, ranks, championNames) {
  const listed = ownValue(ranks, participant.puuid);
  const entries = Array.isArray(listed) ? listed : [];
  const champion = ownValue(championNames, String(participant.championId)) || 'Unknown';
  const entry = rankEntry(entries);
  let rankText = 'Unranked';
  let tierClass = 'tier-unranked';
  if (entry) {
    const tier = String(entry.tier || '');
    const word = tier.charAt(0) + tier.slice(1).toLowerCase();
    rankText = `${word} ${entry.rank || ''}`;
    tierClass = `tier-${tier.toLowerCase()}`;
  }
  return `<div class="player-card ${escapeHTML(tierClass)}"><div class="pc-champ">${escapeHTML(champion)}</div>` +
    `<div class="pc-name">${escapeHTML(displayName(participant))}</div><div class="pc-rank">${escapeHTML(rankText)}</div>` +
    `<div class="pc-wr">WR: ${escapeHTML(winRate(entries))}</div></div>`;
}

function renderGame(game) {
  const info = (game && game.gameInfo) || {};
  const participants = Array.isArray(info.participants) ? info.participants : [];
  if (participants.length < 2) {
    showIdle('Waiting for players...');
    return;
  }
  const ranks = (game.participantRanks && typeof game.participantRanks === 'object') ? game.participantRanks : {};
  const names = (game.championNames && typeof game.championNames === 'object') ? game.championNames : {};
  const card = (p) => playerCard(p, ranks, names);
  const blue = participants.filter((p) => p.teamId === BLUE_TEAM).map(card).join('');
  const red = participants.filter((p) => p.teamId !== BLUE_TEAM).map(card).join('');
  setContent('<div class="insights-header">LOADING SCREEN INSIGHTS</div><div class="teams-wrapper">' +
    `<div class="team-col"><div class="team-label team-blue">BLUE SIDE</div>${blue}</div>` +
    `<div class="team-col"><div class="team-label team-red">RED SIDE</div>${red}</div></div>`);
}
