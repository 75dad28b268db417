// The main window as drawn at its smallest size (1024×700) and at 1400×900, in every theme, with the web fonts and
// with the fallback faces: no text below its contrast bound, no two texts over each other, no tab label on two
// lines, nothing cut off without a scroll bar, on every page of the window. Each page state is opened once per font
// set; a screenshot of every state, theme and size goes to the artifacts folder (pages-audit/).
import assert from 'node:assert/strict';
import { pageSuite } from './support/harness.mjs';
import { leagueEntry, lookupAnswer, matches } from './support/fixtures.mjs';
import { mainPageAnswers, search, searchAnswers } from './support/main-page.mjs';
import { detailAnswer, detailParticipant, detailTeams, timelineAnswer } from './support/match-detail.mjs';
import { liveAnswer } from './support/live.mjs';
import { auditStates } from './support/audit.mjs';

const { pageTest } = pageSuite();

const SIZES = [[1024, 700], [1400, 900]];
// Labels of tabs and navigation, and the players' names of the header and the top bar, each on one line.
const TAB_LABELS = '.md-tab, .tl-sub-tab, .nav-link, .player-name, .nav-player-name';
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
// The lost games' detail: the red team's win.
const lostDetail = detailAnswer({ teams: detailTeams({ blueWin: false }),
  participants: Array.from({ length: 10 }, (_, i) => detailParticipant(i, { win: i >= 5 })) });
const LOST = new Set(history.filter((m) => !m.info.participants[0].win).map((m) => m.metadata.matchId));
// A champion of every tier.
const tierEntry = (championId, name, role, tier) => ({ championId, championKey: name, name, role, tier, winRate: 0.5, winRateChange: 0.001,
  banRate: 0.02, pickRate: 0.05, matches: 9000, avgKda: 2.5, imageUrl: '', counters: [] });
const answers = searchAnswers(lookup, {
  get_match_history: history,
  get_match_detail: ({ matchId }) => (LOST.has(matchId) ? lostDetail : detail),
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
    tierEntry(157, 'Yasuo', 'mid', 'OP'), tierEntry(99, 'Lux', 'support', 'S'), tierEntry(266, 'Aatrox', 'top', 'A'),
    tierEntry(17, 'Teemo', 'top', 'C'), tierEntry(350, 'Yuumi', 'support', 'D'),
  ],
  // The champion detail of a tier-list row: every section filled.
  get_champion_detail: {
    champion: { id: 103, championKey: 'Ahri', name: 'Ahri', title: 'the Nine-Tailed Fox', imageUrl: '', roles: ['mid'] },
    stats: { tier: 'S+', role: 'mid', winRate: 0.523, pickRate: 0.081, banRate: 0.046, avgKda: 2.876, matches: 45210, winRateChange: 0.012 },
    spells: [{ spell1: 'Flash', spell2: 'Ignite', games: 1500, winRate: 0.523 }, { spell1: 'Flash', spell2: 'Teleport', games: 400, winRate: 0.51 }],
    builds: [{ buildName: 'Burst', winRate: 0.55, games: 2100, startingItems: [1056, 2003], coreItems: [6655, 3020, 4645], boots: [3020],
      situationalItems: [3089, 3135, 3157] }],
    runes: [{ keystoneId: 8112, primaryTree: 8100, primaryRunes: [8112, 8143], secondaryTree: 8200, secondaryRunes: [8237],
      statShards: [5008], winRate: 0.54, pickRate: 0.12, games: 1800 }],
    counters: Array.from({ length: 10 }, (_, i) => ({ championKey: 'Zed', name: `Longchampionname${i}`, winRate: 0.45 + i / 100, championId: 238 })),
    strongCounters: [{ championKey: 'Lux', name: 'Lux', winRate: 0.58, championId: 99 }],
    skillOrders: [{ skillOrder: ['Q', 'W', 'E', 'Q', 'Q', 'R', 'Q', 'E', 'Q', 'E', 'R', 'E', 'E', 'W', 'W', 'R', 'W', 'W'], maxOrder: 'Q > E > W',
      games: 1200, winRate: 0.53 }],
  },
  get_all_runes: [{ treeId: 8100, slots: { '0': [{ id: 8112, name: 'Electrocute', iconUrl: '' }], '1': [{ id: 8143, name: 'Sudden Impact', iconUrl: '' }] } },
    { treeId: 8200, slots: { '2': [{ id: 8237, name: 'Scorch', iconUrl: '' }] } },
    { treeId: 5000, slots: { '0': [{ id: 5008, name: 'Adaptive Force', iconUrl: '' }] } }],
  // An apex league of 45, names as long as a Riot ID allows.
  get_challenger_league: { tier: 'CHALLENGER', leagueId: 'l-1', queue: 'RANKED_SOLO_5x5', name: 'League',
    entries: Array.from({ length: 45 }, (_, i) => ({ puuid: `p${i + 1}`, leaguePoints: 2000 - i, rank: 'I', wins: 100 + i, losses: 50,
      veteran: false, inactive: false, freshBlood: false, hotStreak: i === 0 })) },
  resolve_summoner_names: ({ puuids }) => puuids.map((p) => ({ puuid: p, name: `Widenameswidenam#${p.toUpperCase()}` })),
  multi_search: [
    { gameName: 'Widenameswidenam', tagLine: 'EUW1', tier: 'CHALLENGER', rank: 'I', leaguePoints: 1500, games: 300, winRate: 0.6123 },
    { gameName: 'Unranked', tagLine: 'NA1', tier: 'UNRANKED', rank: '', leaguePoints: 0, games: 0, winRate: 0 },
  ],
  // Champ select: both teams of five, the local pick's build panel.
  get_champ_select_session: {
    gameId: 1, localPlayerCellId: 2, benchChampions: [], bans: { myTeamBans: [], theirTeamBans: [] }, actions: [],
    timer: { phase: 'BAN_PICK', adjustedTimeLeftInPhase: 20000, totalTimeInPhase: 30000 },
    myTeam: [103, 86, 157, 22, 99].map((championId, i) => ({ cellId: i, championId, championPickIntent: 0, summonerId: 0, team: 1, spell1Id: 4,
      spell2Id: 14, assignedPosition: ['TOP', 'JUNGLE', 'MIDDLE', 'BOTTOM', 'UTILITY'][i] })),
    theirTeam: [238, 64, 1, 0, 0].map((championId, i) => ({ cellId: 5 + i, championId, championPickIntent: 0, summonerId: 0, team: 2,
      spell1Id: 4, spell2Id: 14, assignedPosition: '' })),
  },
  get_current_queue_id: 420,
  get_champion_recommendations: [],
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
  // The fixed colours over their hover backgrounds.
  ...['return-banner', 'btn-back-to-current'].map((id) => [`profile-pointing-${id}`, async (page) => {
    await profile(page);
    await banners(page);
  }, (page) => page.hover(`#${id}`)]),
  ['profile-pointing-loss', async (page) => {
    await profile(page);
    await banners(page);
  }, (page) => page.hover('.match-card.loss')],
  ...['overview', 'op-score', 'team-analysis', 'damage', 'early-game', 'vision', 'timeline'].map((tab) => [`match-${tab}`, (page) => openDetail(page, tab)]),
  // The red team's win: each result on the other team's tint.
  ['match-overview-lost', async (page) => {
    await profile(page);
    await page.click('.match-card.loss');
    await page.waitForFunction(() => document.querySelector('#match-detail-red-header .match-detail-team-result')?.textContent === 'VICTORY');
    await idle(page);
  }],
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
  // Every row as the pointer shows it: the rows' hover rules given to all rows.
  ['tier-list-rows-hovered', async (page) => {
    await page.click('#btn-tier-list');
    await page.waitForSelector('#tl-table-body tr');
    await page.evaluate(() => {
      const readable = (sheet) => { try { return [...sheet.cssRules]; } catch (e) { return []; } };
      const rules = [...document.styleSheets].flatMap(readable)
        .filter((r) => r.selectorText && /^\.tl-table tbody tr:hover$/.test(r.selectorText));
      const sheet = new CSSStyleSheet();
      for (const r of rules) sheet.insertRule(`.tl-table tbody tr { ${r.style.cssText} }`);
      document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
      if (!rules.length) throw new Error('no hover rule of the rows');
    });
  }],
  ['settings', async (page) => {
    await page.click('#btn-settings');
    await page.waitForSelector('#page-settings.active');
  }],
  // The theme list open, the pointer on one of its options.
  ['settings-theme-list', async (page) => {
    await page.click('#btn-settings');
    await page.waitForSelector('#page-settings.active');
    await page.click('#setting-theme');
    await page.waitForSelector('.select-list');
  }, (page) => page.hover('.select-list-option:nth-child(3)')],
  ['champion-detail', async (page) => {
    await page.click('#btn-tier-list');
    await page.waitForSelector('#tl-table-body tr');
    await page.click('#tl-table-body tr:nth-child(1) td:nth-child(3)');
    await page.waitForSelector('#page-champion-detail.active .cd-champ-name');
    await page.waitForSelector('.cd-rune-page');
  }],
  ['leaderboard', async (page) => {
    await page.click('#btn-leaderboard');
    await page.waitForSelector('#page-leaderboard.active');
    await page.click('#btn-lb-load');
    await page.waitForFunction(() => document.querySelectorAll('.lb-row').length === 20 && !/Loading/.test(document.getElementById('leaderboard-table').textContent));
  }],
  ['multi-search', async (page) => {
    await page.click('#btn-multi-search-nav');
    await page.waitForSelector('#page-multi-search.active');
    await page.fill('#multi-search-input', 'Widenameswidenam#EUW1\nUnranked#NA1');
    await page.click('#btn-multi-search');
    await page.waitForSelector('.ms-row');
  }],
  ['champ-select', async (page, bridge) => {
    await profile(page);
    await bridge.emit('lcu-champ-select', null);
    await page.waitForFunction(() => /Champion Select/.test(document.getElementById('return-banner').textContent));
    await page.click('#return-banner');
    await page.waitForSelector('#page-champ-select.active .cs-pick');
    await page.waitForSelector('#cs-build-panel:not(.hidden)');
  }],
];

for (const fonts of ['fallback', 'web']) {
  // A state's third element, where it has one, is done again at each size and theme (the pointer follows its target).
  for (const [name, open, before] of STATES) {
    pageTest(`${name} with the ${fonts} fonts: readable, nothing over or cut off, at both sizes in every theme`, async ({ page, bridge }) => {
      await open(page, bridge);
      const faults = await auditStates(page, { name, sizes: SIZES, fonts, before, options: { oneLine: TAB_LABELS, controls: CONTROLS } });
      assert.deepEqual(faults, [], faults.join('\n'));
    }, { answers, viewport: { width: 1024, height: 700 }, webFonts: fonts === 'web', timeout: 180000, allowUnknown: ['get_champion_names_map'] });
  }
}
