// The main window as drawn at its smallest size (1024×700) and at 1400×900, in every theme, with the web fonts and
// with the fallback faces: no text below its contrast bound, no two texts over each other, no tab label on two
// lines, nothing cut off without a scroll bar. Each page state is opened once per font set; a screenshot of every
// state, theme and size goes to the artifacts folder (pages-audit/).
import assert from 'node:assert/strict';
import { pageSuite } from './support/harness.mjs';
import { leagueEntry, lookupAnswer, matches } from './support/fixtures.mjs';
import { mainPageAnswers, search, searchAnswers } from './support/main-page.mjs';
import { detailAnswer, timelineAnswer } from './support/match-detail.mjs';
import { liveAnswer } from './support/live.mjs';
import { auditStates } from './support/audit.mjs';

const { pageTest } = pageSuite();

const SIZES = [[1024, 700], [1400, 900]];
// Labels of tabs and navigation, each on one line.
const TAB_LABELS = '.md-tab, .tl-sub-tab, .nav-link, .cd-tab';
const CONTROLS = 'button, a, input, select';
const idle = (page) => page.waitForFunction(() => document.getElementById('loading-overlay').classList.contains('hidden'));

// A profile worth looking at: ranked cards, won and lost games with full item rows, a name as long as a Riot id
// allows (16 characters), the back link, the banner back to the game and the update badge.
const history = [
  ...matches(3, { player: { win: true, riotIdGameName: 'Player', item2: 6655, item3: 3157, item4: 3135, item5: 3089 } }),
  ...matches(3, { from: 4, player: { win: false, championName: 'MissFortune', kills: 12, deaths: 10, assists: 14 } }),
];
const lookup = lookupAnswer({
  account: { gameName: 'Widenameswidenam', tagLine: 'EUW1' },
  rankedEntries: [leagueEntry(), leagueEntry({ queueType: 'RANKED_FLEX_SR', tier: 'PLATINUM', rank: 'IV', hotStreak: true })],
});
const detail = detailAnswer();
const answers = searchAnswers(lookup, {
  get_match_history: history,
  get_match_detail: detail,
  get_game_notes: [],
  get_skill_order_analysis: [{ championName: 'Ahri', puuid: 'puuid-player', skillOrder: ['Q', 'W', 'E', 'Q', 'Q', 'R'], maxOrder: 'Q > W > E' }],
  get_build_path_analysis: [],
  get_match_timeline: timelineAnswer(),
  get_damage_breakdown: detail.matchData.info.participants.map((p) => ({ championName: p.championName, physicalDamage: 5000,
    magicDamage: 12000, trueDamage: 1500, totalDamage: 18500 })),
  get_early_game_analysis: detail.matchData.info.participants.map((p, i) => ({ championName: p.championName, goldDiffAt10: 300 - i * 70,
    goldDiffAt15: -40 + i, csDiffAt10: 4 - i, csDiffAt15: 0, xpDiffAt10: 120, xpDiffAt15: -30 })),
  get_vision_analysis: detail.matchData.info.participants.map((p, i) => ({ championName: p.championName, visionScore: 40 - i * 4,
    wardsPlaced: 12, wardsKilled: 3, controlWardsPurchased: 2, visionScorePerMinute: 1.3 - i * 0.13,
    visionRating: ['Excellent', 'Good', 'Average', 'Below Average'][i % 4] })),
  get_live_game: liveAnswer(),
  detect_premades: [],
  get_pregame_analysis: null,
  get_live_objectives: null,
  get_tier_list: [
    { championId: 103, championKey: 'Ahri', name: 'Ahri', role: 'mid', tier: 'S+', winRate: 0.523, winRateChange: 0.012, banRate: 0.05,
      pickRate: 0.08, matches: 45210, avgKda: 2.9, imageUrl: '', counters: [{ championKey: 'Zed', name: 'Zed', winRate: 0.55, championId: 238 }] },
    { championId: 86, championKey: 'Garen', name: 'Garen', role: 'top', tier: 'B', winRate: 0.49, winRateChange: -0.004, banRate: 0.02,
      pickRate: 0.06, matches: 1234, avgKda: 2.1, imageUrl: '', counters: [] },
  ],
});

// Shows the return banner and the back link as the page shows them for a home player in a game.
async function banners(page) {
  await page.evaluate(() => {
    const banner = document.getElementById('return-banner');
    banner.textContent = 'Return to Live Game';
    banner.classList.remove('hidden');
    document.getElementById('btn-back-to-current').classList.remove('hidden');
    document.getElementById('btn-update-badge').classList.remove('hidden');
  });
}

async function profile(page) {
  await search(page, 'Widenameswidenam', 'EUW1');
  await page.waitForSelector('.match-card');
  await idle(page);
}

async function openDetail(page, tab) {
  await profile(page);
  await page.click('.match-card');
  await page.waitForSelector('#page-match-detail.active');
  await idle(page);
  if (tab !== 'overview') await page.click(`.md-tab[data-tab="${tab}"]`);
  await page.waitForFunction((t) => document.getElementById(`md-tab-${t}`).textContent.trim().length > 0, tab);
  await page.evaluate(() => new Promise((r) => setTimeout(r, 100)));
}

const STATES = [
  ['search', async () => {}],
  ['profile', async (page) => { await profile(page); await banners(page); }],
  ...['overview', 'op-score', 'team-analysis', 'damage', 'early-game', 'vision', 'timeline'].map((tab) => [`match-${tab}`, (page) => openDetail(page, tab)]),
  ['live', async (page) => {
    await profile(page);
    await page.click('#btn-live-game');
    await page.waitForSelector('#page-live.active .live-player-card');
    await idle(page);
  }],
  ['tier-list', async (page) => {
    await page.click('#btn-tier-list');
    await page.waitForSelector('#tl-table-body tr');
  }],
  ['settings', async (page) => {
    await page.click('#btn-settings');
    await page.waitForSelector('#page-settings.active');
  }],
];

for (const fonts of ['fallback', 'web']) {
  for (const [name, open] of STATES) {
    pageTest(`${name} with the ${fonts} fonts: readable, nothing over or cut off, at both sizes in every theme`, async ({ page }) => {
      await open(page);
      const faults = await auditStates(page, { name, sizes: SIZES, fonts, options: { oneLine: TAB_LABELS, controls: CONTROLS } });
      assert.deepEqual(faults, [], faults.join('\n'));
    }, { answers, viewport: { width: 1024, height: 700 }, webFonts: fonts === 'web', timeout: 180000, allowUnknown: ['get_champion_names_map'] });
  }
}
