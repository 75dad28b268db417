// The post-game page: every participant of the finished game ranked by performance score, with the MVP and SVP
// badges; it closes 30 s after the rankings appear, or at once on a click.
const DDRAGON_BASE = '@TAVRIX_DDRAGON_BASE@';
const COUNTDOWN_S = 30;
const BRIDGE_RETRY_MS = 100;

const playerList = document.getElementById('player-list');
const countdownEl = document.getElementById('countdown');
let secondsLeft = COUNTDOWN_S;
let countdownInterval = null;
let ddragonVersion = '';

// The whole page is the close button.
document.body.addEventListener('click', () => {
  stopCountdown();
  closeWindow();
});

function closeWindow() {
  try {
    window.tavrix.window.current().close().catch(() => window.close());
  } catch (e) {
    window.close();
  }
}

function formatNumber(n) {
  if (n >= 1000) return `${(n / 1000).toFixed(1)}k`;
  return String(n);
}

function numberOr0(value) {
  return typeof value === 'number' ? value : 0;
}

function champIconUrl(championName) {
  if (!championName || !ddragonVersion) return '';
  return `${DDRAGON_BASE}/cdn/${encodeURIComponent(ddragonVersion)}/img/champion/${encodeURIComponent(championName)}.png`;
}

function badge(player) {
  if (player.isMvp === true) return '<span class="pg-badge pg-badge-mvp">MVP</span>';
  if (player.isSvp === true) return '<span class="pg-badge pg-badge-svp">SVP</span>';
  return '<span class="pg-badge pg-badge-none"></span>';
}

function playerRow(player, rank, reference) {
  const side = player.win === true ? 'team-win' : 'team-lose';
  const score = numberOr0(player.performanceScore);
  const icon = champIconUrl(player.championName);
  const picture = icon
    ? `<img class="pg-champ-icon" src="${escapeHTML(icon)}" alt="">`
    : '<div class="pg-champ-icon"></div>';
  const name = escapeHTML(player.summonerName) || `Player ${rank}`;
  const stats = [
    `${numberOr0(player.kills)}/${numberOr0(player.deaths)}/${numberOr0(player.assists)}`,
    `${formatNumber(numberOr0(player.totalDamage))} dmg`,
    `${numberOr0(player.cs)} cs`,
    `${numberOr0(player.visionScore)} vis`,
    `${formatNumber(numberOr0(player.goldEarned))} g`,
  ].map((text) => `<span>${escapeHTML(text)}</span>`).join('');
  const width = Math.round((score / reference) * 100);
  return `<div class="pg-player ${side}"><span class="pg-rank">#${rank}</span>${picture}` +
    `<div class="pg-player-info"><div class="pg-player-name">${name}</div><div class="pg-player-stats">${stats}</div></div>` +
    `<div class="pg-score-col"><span class="pg-score-value">${score.toFixed(1)}</span>` +
    `<div class="pg-score-bar"><div class="pg-score-bar-fill ${side}" style="width: ${width}%"></div></div></div>` +
    `${badge(player)}</div>`;
}

function renderPlayers(players) {
  if (!Array.isArray(players) || players.length === 0) return;
  // Best first; equal scores keep the answer's order (the sort is stable).
  const sorted = players.slice().sort((a, b) => numberOr0(b.performanceScore) - numberOr0(a.performanceScore));
  const reference = numberOr0(sorted[0].performanceScore) || 1;
  playerList.innerHTML = sorted.map((player, i) => playerRow(player, i + 1, reference)).join('');
  for (const img of playerList.querySelectorAll('img.pg-champ-icon')) {
    img.addEventListener('error', () => img.classList.add('hidden'));
  }
}

function stopCountdown() {
  if (countdownInterval === null) return;
  clearInterval(countdownInterval);
  countdownInterval = null;
}

function startCountdown() {
  stopCountdown();
  countdownInterval = setInterval(() => {
    secondsLeft -= 1;
    countdownEl.textContent = String(secondsLeft);
    if (secondsLeft <= 0) {
      stopCountdown();
      closeWindow();
    }
  }, 1000);
}

async function loadPostgameData() {
  let result;
  try {
    result = await window.tavrix.core.invoke('get_postgame_scores', {});
  } catch (e) {
    return;
  }
  if (!result || !Array.isArray(result.scores) || result.scores.length === 0) return;
  ddragonVersion = typeof result.ddragonVersion === 'string' ? result.ddragonVersion : '';
  try {
    renderPlayers(result.scores);
  } catch (e) {
    return;
  }
  startCountdown();
}

// Waits only for the framework's object to exist.
function init() {
  if (!window.tavrix) {
    setTimeout(init, BRIDGE_RETRY_MS);
    return;
  }
  loadPostgameData();
}
