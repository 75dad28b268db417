// The skill-order overlay: which player of the game's document is the local one, and its champion's id from the
// name the game displays, on hand-made and on the real Live Client documents.
import assert from 'node:assert/strict';
import { pageSuite } from './support/harness.mjs';
import { realFixture } from './support/fixtures.mjs';
import { NAMES_MAP, calls, liveDoc, pollOnce, reloadFor, smallPage, text, textIs } from './overlays/support.mjs';

const { pageTest } = pageSuite();

const ORDER = ['Q', 'E', 'W', 'Q', 'Q', 'R', 'Q', 'E', 'Q', 'E', 'R', 'E', 'E', 'W', 'W', 'R', 'W', 'W'];

function recommendation(over = {}) {
  return { championId: 103, skillOrder: ORDER, maxOrder: 'Q>E>W', currentLevel: 0, nextSkill: '', ...over };
}

// The champion names the game displays, found among the static-data ids; one load of the page per name.
const CHAMPION_CASES = [
  ['Ahri', 103], ['Lee Sin', 64], ["Kai'Sa", 145], ['Nunu & Willump', 20], ['Wukong', 62], ['Renata Glasc', 888],
  ['Miss Fortune', 21], ["Cho'Gath", 31], ['LeBlanc', 7],
];
let shownChampion = CHAMPION_CASES[0][0];
pageTest('the champions as the game names them are found by their static-data ids', async ({ page, bridge }) => {
  for (const [i, [shown, id]] of CHAMPION_CASES.entries()) {
    shownChampion = shown;
    const args = i === 0 ? (await calls(page, bridge, 'get_skill_recommendation', 1), bridge.callsOf('get_skill_recommendation')[0])
      : await reloadFor(page, bridge, 'get_skill_recommendation');
    assert.deepEqual(args, { championId: id, role: null }, shown);
    await textIs(page, '.skill-champ', shown);
  }
}, smallPage('skill', {
  answers: {
    get_settings: {}, get_champion_names_map: NAMES_MAP,
    get_game_client_data: () => liveDoc({ active: { summonerName: 'Me' }, players: [{ summonerName: 'Me', championName: shownChampion }] }),
    get_skill_recommendation: recommendation(),
  },
}));

// Which player of allPlayers is the local one; one load of the page per case.
const PLAYER_CASES = [
  { what: 'the Riot ID game name before the summoner name', active: { riotIdGameName: 'Me', summonerName: 'Old' },
    players: [{ summonerName: 'Old', championName: 'Jax' }, { riotIdGameName: 'Me', summonerName: 'x', championName: 'Ahri' }], champion: 'Ahri' },
  { what: 'an empty Riot ID game name falls back to the summoner name', active: { riotIdGameName: '', summonerName: 'Me' },
    players: [{ riotIdGameName: '', summonerName: 'Me', championName: 'Ahri' }], champion: 'Ahri' },
  { what: 'two players with the same name: the first', active: { summonerName: 'Me' },
    players: [{ summonerName: 'Me', championName: 'Jax' }, { summonerName: 'Me', championName: 'Ahri' }], champion: 'Jax' },
  { what: 'a player without a champion is passed over', active: { summonerName: 'Me' },
    players: [{ summonerName: 'Me', championName: '' }, { summonerName: 'Me', championName: 'Ahri' }], champion: 'Ahri' },
  { what: 'an active "name#tag" finds the player named without the tag', active: { summonerName: 'Me#EUW' },
    players: [{ summonerName: 'Other', championName: 'Jax' }, { summonerName: 'Me', championName: 'Ahri' }], champion: 'Ahri' },
  { what: 'only the last "#tag" is cut', active: { summonerName: 'Me#x#EUW' },
    players: [{ summonerName: 'Me', championName: 'Jax' }, { summonerName: 'Me#x', championName: 'Ahri' }], champion: null },
  { what: 'a player whose riotId is the active name', active: { summonerName: 'Me#EUW' },
    players: [{ summonerName: 'Someone', riotId: 'Me#EUW', championName: 'Ahri' }], champion: 'Ahri' },
  { what: 'an equal name wins over a riotId or a cut tag', active: { summonerName: 'Me#EUW' },
    players: [{ summonerName: 'Me', riotId: 'Me#EUW', championName: 'Jax' }, { summonerName: 'Me#EUW', championName: 'Ahri' }], champion: 'Ahri' },
  { what: 'a riotId that is not a text is not read', active: { summonerName: 'Me' },
    players: [{ summonerName: 'Other', riotId: { gameName: 'Me' }, championName: 'Jax' }], champion: null },
  { what: 'nobody of that name', active: { summonerName: 'Me#EUW' }, players: [{ summonerName: 'Other', championName: 'Jax' }], champion: null },
];
let playerCase = PLAYER_CASES[0];
pageTest('the local player: by name, else by riotId or by the name without its "#tag"', async ({ page, bridge }) => {
  for (const [i, c] of PLAYER_CASES.entries()) {
    playerCase = c;
    if (i === 0) await calls(page, bridge, 'get_game_client_data', 1);
    else await reloadFor(page, bridge, 'get_game_client_data');
    const recommendations = bridge.callsOf('get_skill_recommendation').length;
    if (c.champion) {
      await textIs(page, '.skill-champ', c.champion);
    } else {
      await pollOnce(page, bridge, 2000, 'get_game_client_data');
      assert.equal(await text(page, '.overlay-idle'), 'Detecting champion...', c.what);
      assert.equal(bridge.callsOf('get_skill_recommendation').length, recommendations, c.what);
    }
  }
}, smallPage('skill', {
  answers: {
    get_settings: {}, get_champion_names_map: NAMES_MAP,
    get_game_client_data: () => liveDoc({ active: playerCase.active, players: playerCase.players }),
    get_skill_recommendation: recommendation(),
  },
}));

// The real Live Client documents: each one that has a local player finds its champion.
const names15 = realFixture('ddragon.champion.en_US.15.4.1.json');
const REAL = [
  ['liveclient.allgamedata.ranked_11.21.json', 'Zyra', 143],
  ['liveclient.allgamedata.end-of-game_2025-01.json', 'Wukong', 62],
];
for (const [file, champion, id] of REAL) {
  const doc = realFixture(file);
  pageTest(`the real document ${file}: the local player plays ${champion}`, async ({ t, page, bridge }) => {
    if (!doc || !names15) return t.skip('no real fixtures');
    await calls(page, bridge, 'get_skill_recommendation', 1);
    assert.deepEqual(bridge.callsOf('get_skill_recommendation'), [{ championId: id, role: null }]);
    await textIs(page, '.skill-champ', champion);
    assert.equal(await page.locator('.skill-cell.skill-next').count(), doc.activePlayer.level < 18 ? 1 : 0);
  }, smallPage('skill', {
    answers: {
      get_settings: {},
      get_champion_names_map: names15 && Object.fromEntries(Object.values(names15.data).map((c) => [c.key, c.id])),
      get_game_client_data: doc,
      get_skill_recommendation: recommendation(),
    },
  }));
}

const spectator = realFixture('liveclient.allgamedata.spectate-ranked_11.21.json');
pageTest('the real spectator document, whose active player is an error, stays on "Detecting champion..."', async ({ t, page, bridge }) => {
  if (!spectator || !names15) return t.skip('no real fixtures');
  await calls(page, bridge, 'get_game_client_data', 1);
  for (let i = 0; i < 3; ++i) await pollOnce(page, bridge, 2000, 'get_game_client_data');
  assert.equal(await text(page, '.overlay-idle'), 'Detecting champion...');
  assert.deepEqual(bridge.callsOf('get_skill_recommendation'), []);
}, smallPage('skill', {
  answers: {
    get_settings: {},
    get_champion_names_map: names15 && Object.fromEntries(Object.values(names15.data).map((c) => [c.key, c.id])),
    get_game_client_data: spectator,
  },
}));

