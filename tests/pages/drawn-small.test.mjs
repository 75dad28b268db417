// The in-game overlays and the post-game page as drawn at their own window sizes (the Flash overlay also at the
// smallest size its window allows, at font sizes 14 and 20), in every theme, with the web fonts and with the
// fallback faces: no text below its contrast bound (an overlay's text against its panel at full opacity, as over
// the game), no two texts over each other, no heading or label on two lines, the post-game rows and the overlays'
// rows one line each, nothing cut off without a scroll bar; the idle lines too. A screenshot of every state, theme
// and size goes to the artifacts folder (pages-audit/).
import assert from 'node:assert/strict';
import { pageSuite } from './support/harness.mjs';
import { SMALL_PAGES, QUIET, calls, liveDoc, NAMES_MAP } from './overlays/support.mjs';
import { auditStates } from './support/audit.mjs';

const { pageTest } = pageSuite();

// The smallest window the Flash timers' opener makes and the window allows (a saved size below it is raised).
const FLASH_SMALLEST = [200, 80];
// Headings and labels, each on one line.
const LABELS = '.postgame-title, .postgame-timer, .insights-header, .team-label, .bench-header, .obj-header, .overlay-idle';
// Rows whose texts lie on one line: the post-game figures, the overlays' rows and the skill order's header.
const ROWS = '.pg-player-stats, .timer-row, .obj-row, .bench-row, .skill-header';

const timer = (over) => ({ enemyIndex: 0, championName: 'Ahri', riotId: 'Enemy#EUW', rankTier: 'GOLD', rankDivision: 'II', hasFlash: true,
  hasCosmicInsight: false, state: 'ready', remainingSeconds: 0, ...over });
const TIMERS = [
  timer({ championName: 'Ahri' }),
  timer({ enemyIndex: 1, championName: 'MissFortune', state: 'running', remainingSeconds: 212, hasCosmicInsight: true }),
  timer({ enemyIndex: 2, championName: 'Jax', hasFlash: false, state: 'no-flash' }),
  timer({ enemyIndex: 3, championName: 'LeeSin', state: 'running', remainingSeconds: 9 }),
  timer({ enemyIndex: 4, championName: 'Thresh' }),
];

const CHAMPIONS = { 103: 'Ahri', 24: 'Jax', 64: 'LeeSin', 1: 'Annie', 143: 'Zyra', 21: 'MissFortune' };
const cardOf = (i, teamId) => ({
  puuid: `puuid-${i}`, teamId, championId: [103, 24, 64, 1, 143, 21][i % 6], profileIconId: 1, bot: false, spell1Id: 4, spell2Id: 14,
  perks: { perkIds: [], perkStyle: 0, perkSubStyle: 0 }, gameCustomizationObjects: [{ category: 'player-name-display', content: `Player${i}#EUW` }],
});
// Six a side, as a custom game allows: the sixth card of each side must be reachable.
const LOADING = {
  get_monitor_status: { active: true, inGame: true, puuid: 'puuid-0', platform: 'EUW1' },
  get_game_client_data: { activePlayer: { level: 0 }, allPlayers: [], gameData: { gameTime: 0 } },
  get_live_game: {
    gameInfo: { gameQueueConfigId: 0, gameMode: 'CLASSIC', gameStartTime: 0, gameLength: 0, bannedChampions: [],
      participants: Array.from({ length: 12 }, (_, i) => cardOf(i, i < 6 ? 100 : 200)) },
    participantRanks: { 'puuid-0': [{ queueType: 'RANKED_SOLO_5x5', tier: 'DIAMOND', rank: 'II', leaguePoints: 45, wins: 60, losses: 40 }] },
    championNames: CHAMPIONS, spellNames: { 4: 'Flash', 14: 'Ignite' }, ddragonVersion: '15.4.1',
  },
};

const score = (i) => ({ puuid: `puuid-${i}`, championName: ['Ahri', 'MissFortune', 'LeeSin', 'Jinx', 'Thresh', 'Akali', 'Caitlyn', 'Morgana',
  'Garen', 'Khazix'][i], summonerName: `Averylongname${i}`, teamId: i < 5 ? 100 : 200, kills: 12, deaths: 10, assists: 14,
  totalDamage: 123400, cs: 287, visionScore: 131, goldEarned: 18345, win: i < 5, performanceScore: 90 - i * 4, isMvp: i === 0, isSvp: i === 5 });

const skillDoc = liveDoc({ active: { summonerName: 'Me', level: 5 }, players: [{ summonerName: 'Me', championName: 'Ahri' }] });
const benchDoc = liveDoc({ active: { summonerName: 'Me', currentGold: 4000 },
  players: [{ summonerName: 'Me', championName: 'Ahri', scores: { creepScore: 93, kills: 3, deaths: 2, assists: 4 } }], gameTime: 750 });

// Each state: the page, its answers, the font size of the settings, what shows that it has drawn.
const STATES = [
  ['flash-14', 'overlay', { get_settings: { overlayOpacity: 0.85, overlayFontSize: 14 }, get_flash_timers: TIMERS }, '.timer-row'],
  ['flash-20', 'overlay', { get_settings: { overlayOpacity: 0.85, overlayFontSize: 20 }, get_flash_timers: TIMERS }, '.timer-row'],
  ['skill', 'skill', { get_settings: { overlayOpacity: 0.85 }, get_champion_names_map: NAMES_MAP, get_game_client_data: skillDoc,
    get_skill_recommendation: { championId: 103, skillOrder: ['Q', 'E', 'W', 'Q', 'Q', 'R', 'Q', 'E', 'Q', 'E', 'R', 'E', 'E', 'W', 'W', 'R', 'W', 'W'],
      maxOrder: 'Q>E>W', currentLevel: 5, nextSkill: 'R' } }, '.skill-cell'],
  ['objective', 'objective', { get_settings: { overlayOpacity: 0.85 }, get_live_objectives: { gameTime: 870, events: [
    { EventID: 1, EventName: 'GameStart', EventTime: 0 }, { EventID: 2, EventName: 'DragonKill', EventTime: 600, DragonType: 'Fire' },
    { EventID: 3, EventName: 'BaronKill', EventTime: 700 }, { EventID: 4, EventName: 'HeraldKill', EventTime: 520 },
    { EventID: 5, EventName: 'DragonKill', EventTime: 505, DragonType: 'Elder' }] } }, '.obj-row'],
  ['benchmark', 'benchmark', { get_settings: { overlayOpacity: 0.85 }, get_champion_names_map: NAMES_MAP, get_game_client_data: benchDoc,
    get_benchmark_data: { csPerMin: 7.4, goldPerMin: 320, kda: 3.5, avgCsPerMin: 6.2, avgGoldPerMin: 400, avgKda: 3.5 } }, '.bench-row'],
  ['loading', 'loading', { get_settings: { overlayOpacity: 0.85 }, ...LOADING }, '.player-card'],
  ['postgame', 'postgame', { get_postgame_scores: { ddragonVersion: '15.4.1', scores: Array.from({ length: 10 }, (_, i) => score(i)) } }, '.pg-player'],
  // Each overlay's idle line ("No active game", "Waiting for game...", ...), drawn at its lower opacity.
  ...['overlay', 'skill', 'objective', 'benchmark', 'loading'].map((small) =>
    [`${small}-idle`, small, { ...QUIET[small], get_settings: { overlayOpacity: 0.85, overlayFontSize: 14 } }, '.overlay-idle']),
];

for (const fonts of ['fallback', 'web']) {
  for (const [name, small, answers, drawn] of STATES) {
    const overlay = small !== 'postgame';
    pageTest(`${name} with the ${fonts} fonts: readable, nothing over or cut off, in every theme`, async ({ page, bridge }) => {
      await page.waitForSelector(drawn);
      if (overlay) await calls(page, bridge, 'get_settings', 1);
      await page.waitForFunction(() => !document.querySelector('.overlay') || document.querySelector('.overlay').style.background !== '');
      const { width, height } = SMALL_PAGES[small].viewport;
      // The Flash timers' window also at the smallest size it allows.
      const sizes = small === 'overlay' ? [[width, height], FLASH_SMALLEST] : [[width, height]];
      const faults = await auditStates(page, { name, sizes, fonts,
        options: { panel: overlay ? '.overlay' : undefined, rows: ROWS, oneLine: LABELS, controls: 'button, a, input, select' } });
      assert.deepEqual(faults, [], faults.join('\n'));
      if (small === 'overlay' && drawn === '.timer-row') {
        // In the smallest window the rows keep their height and the list scrolls.
        const [heights, scrolls] = await page.$eval('#timer-list', (l) =>
          [[...l.querySelectorAll('.timer-row')].map((r) => r.getBoundingClientRect().height), l.scrollHeight > l.clientHeight]);
        assert.deepEqual(heights, [26, 26, 26, 26, 26], 'rows of 26 px');
        assert.equal(scrolls, true, 'the list scrolls');
      }
      if (small === 'postgame') {
        // All ten rows in the window, none below the fold.
        const list = await page.$eval('#player-list', (l) => [l.children.length, l.scrollHeight - l.clientHeight]);
        assert.deepEqual(list, [10, 0], 'ten rows, nothing to scroll');
      }
    }, { path: SMALL_PAGES[small].path, label: SMALL_PAGES[small].label, viewport: SMALL_PAGES[small].viewport, answers,
      webFonts: fonts === 'web', timeout: 120000 });
  }
}

// The light-yellow accent reads as it is on the overlay's panel (6.2:1) and on a respawned objective's tint
// (4.6:1): the overlays draw the theme's own colour there, no shade of it.
pageTest('objective: the light-yellow accent unchanged on the panel and on a respawned row', async ({ page }) => {
  await page.waitForSelector('.obj-row.urgency-spawned');
  await page.evaluate(() => document.documentElement.setAttribute('data-theme', 'light-yellow'));
  const colours = await page.evaluate(() => ['.obj-header', '.urgency-spawned .obj-timer'].map((s) => getComputedStyle(document.querySelector(s)).color));
  assert.deepEqual(colours, ['rgb(191, 143, 0)', 'rgb(191, 143, 0)']);
}, { path: SMALL_PAGES.objective.path, label: SMALL_PAGES.objective.label, viewport: SMALL_PAGES.objective.viewport,
  answers: STATES.find(([name]) => name === 'objective')[2] });
