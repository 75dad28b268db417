// The benchmark overlay: the local player's creep score and gold per minute and KDA, each against the average of
// the champion being played.
const PAGE = { contentId: 'benchmark-content', tickMs: 1000, settingsEvery: 30, work: pollBenchmarks };
const CALL_TIMEOUT_MS = 3000;
const MIN_GAME_MINUTES = 0.5;
const ROWS = [
  { label: 'CS/min', live: 'csPerMin', average: 'avgCsPerMin' },
  { label: 'Gold/min', live: 'goldPerMin', average: 'avgGoldPerMin' },
  { label: 'KDA', live: 'kda', average: 'avgKda' },
];
// Differences this close to the average read as "=".
const NEUTRAL_BAND = 0.1;

let champNameToId = null;
let cachedChampionId = null;
let cachedBenchmark = null;

async function loadChampionNames() {
  try {
    const names = await invokeWithTimeout('get_champion_names_map', {}, CALL_TIMEOUT_MS);
    if (names !== null && names !== undefined) champNameToId = championIndex(names);
  } catch (e) {
    // Asked again on the next poll.
  }
}

async function loadBenchmark() {
  try {
    const benchmark = await invokeWithTimeout('get_benchmark_data', { championId: cachedChampionId, role: null }, CALL_TIMEOUT_MS);
    if (benchmark) cachedBenchmark = benchmark;
  } catch (e) {
    // Asked again on the next poll.
  }
}

function numberOr0(value) {
  return typeof value === 'number' ? value : 0;
}

// The live figures of the local player, or null when the document names no such player.
function liveFigures(data) {
  if (!data || !data.activePlayer || !data.allPlayers) return null;
  const player = findLocalPlayer(data.activePlayer, data.allPlayers, () => true);
  if (!player) return null;
  const gameTime = (data.gameData && data.gameData.gameTime) || 0;
  const minutes = Math.max(gameTime / 60, MIN_GAME_MINUTES);
  const scores = player.scores || {};
  const kills = numberOr0(scores.kills);
  const deaths = numberOr0(scores.deaths);
  const assists = numberOr0(scores.assists);
  if (cachedChampionId === null && champNameToId !== null) {
    cachedChampionId = lookupChampionId(champNameToId, player.championName);
  }
  return {
    csPerMin: numberOr0(scores.creepScore) / minutes,
    goldPerMin: numberOr0(data.activePlayer.currentGold) / minutes,
    kda: deaths > 0 ? (kills + assists) / deaths : kills + assists,
  };
}

async function pollBenchmarks() {
  if (champNameToId === null) await loadChampionNames();
  const live = liveFigures(await invokeWithTimeout('get_game_client_data', {}, CALL_TIMEOUT_MS));
  if (cachedBenchmark === null && cachedChampionId !== null) await loadBenchmark();
  renderBenchmarks(live);
}

function comparison(value, average) {
  const d = value - average;
  if (d > NEUTRAL_BAND) return `<span class="bench-comp comp-above">+${d.toFixed(1)}</span>`;
  if (d < -NEUTRAL_BAND) return `<span class="bench-comp comp-below">${d.toFixed(1)}</span>`;
  return '<span class="bench-comp comp-neutral">=</span>';
}

function renderBenchmarks(live) {
  if (!live) {
    showIdle('Waiting for game...');
    return;
  }
  const rows = ROWS.map((row) => {
    const value = live[row.live];
    const average = cachedBenchmark ? cachedBenchmark[row.average] : undefined;
    const comp = typeof average === 'number' ? comparison(value, average) : '';
    return `<div class="bench-row"><span class="bench-label">${row.label}</span>` +
      `<span class="bench-value">${value.toFixed(1)}</span>${comp}</div>`;
  });
  setContent(`<div class="bench-header">BENCHMARKS</div>${rows.join('')}`);
}
