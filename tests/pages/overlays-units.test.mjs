// The pieces the small pages share, tested directly from a staged page: the escape function, the champion ids for
// the names the game displays, and the local player of a Live Client Data document (hand-made and real ones).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from 'node:test';
import { FIXTURES_DIR, realFixture } from './support/fixtures.mjs';
import { loadPiece } from './support/units.mjs';

const PAGES = ['overlay.js', 'skill-overlay.js', 'objective-overlay.js', 'benchmark-overlay.js', 'loading-insights.js', 'postgame.js'];
const players = (file = 'skill-overlay.js') =>
  loadPiece(file, '_shared/players.js', ['championKey', 'championIndex', 'lookupChampionId', 'findLocalPlayer']);

test('escaping, in every small page: markup and both quotes become references; numbers are written, 0 too', () => {
  const cases = [
    ['<img src=x onerror="a">', '&lt;img src=x onerror=&quot;a&quot;&gt;'],
    ["it's & </script>", 'it&#39;s &amp; &lt;/script&gt;'],
    ['A&amp;B', 'A&amp;amp;B'],
    ['plain', 'plain'],
    [0, '0'],
    [12.5, '12.5'],
    [-3, '-3'],
    [null, ''],
    [undefined, ''],
    ['', ''],
  ];
  for (const page of PAGES) {
    const { escapeHTML } = loadPiece(page, '_shared/escape.js', ['escapeHTML']);
    for (const [input, want] of cases) assert.equal(escapeHTML(input), want, `${page}: ${String(input)}`);
  }
});

test('champion names as the game displays them are matched on letters and digits, with the aliases', () => {
  const { championKey, championIndex, lookupChampionId } = players();
  const index = championIndex({ 62: 'MonkeyKing', 20: 'Nunu', 888: 'Renata', 64: 'LeeSin', 145: 'Kaisa', 7: 'Leblanc', 59: 'JarvanIV', 36: 'DrMundo' });
  const cases = [
    ['Wukong', 62], ['Nunu & Willump', 20], ['Renata Glasc', 888], ['Lee Sin', 64], ["Kai'Sa", 145], ['LeBlanc', 7],
    ['Jarvan IV', 59], ['Dr. Mundo', 36], ['MonkeyKing', 62], ['Nunu', 20],
    ['Teemo', null], ['', null], [null, null], [undefined, null], [62, null],
  ];
  for (const [name, id] of cases) assert.equal(lookupChampionId(index, name), id, String(name));
  assert.equal(championKey('Kai\'Sa'), 'kaisa');
  // Only own keys of the map count, and ids that are not decimal numbers are left out.
  const odd = championIndex(Object.assign(Object.create({ 1: 'Annie' }), { x: 'Garen', 86: 'Garen2', 99: 5 }));
  assert.deepEqual([...odd.entries()], [['garen2', 86]]);
  assert.equal(lookupChampionId(index, 'constructor'), null);
});

test('every champion of the real static-data tables is found by its displayed name', (t) => {
  const { championIndex, lookupChampionId } = players('benchmark-overlay.js');
  let tables = 0;
  for (const version of ['14.10.1', '15.4.1']) {
    const table = realFixture(`ddragon.champion.en_US.${version}.json`);
    if (!table) continue;
    tables += 1;
    const index = championIndex(Object.fromEntries(Object.values(table.data).map((c) => [c.key, c.id])));
    const missed = Object.values(table.data).filter((c) => lookupChampionId(index, c.name) !== Number(c.key)).map((c) => c.name);
    assert.deepEqual(missed, [], version);
    assert.equal(index.size, Object.keys(table.data).length, `${version}: two champions share a normalised name`);
  }
  if (tables === 0) t.skip('no real fixtures');
});

test('the local player: an equal name first, else the riotId or the active name without its last "#tag"', () => {
  const { findLocalPlayer } = players();
  const any = () => true;
  const cases = [
    [{ summonerName: 'Me' }, [{ summonerName: 'You' }, { summonerName: 'Me' }], 1],
    [{ riotIdGameName: 'Me', summonerName: 'Old' }, [{ summonerName: 'Old' }, { riotIdGameName: 'Me' }], 1],
    [{ riotIdGameName: '', summonerName: 'Me' }, [{ riotIdGameName: '', summonerName: 'Me' }], 0],
    [{ summonerName: 'Me#EUW' }, [{ summonerName: 'Other' }, { summonerName: 'Me' }], 1],
    [{ summonerName: 'Me#EUW' }, [{ summonerName: 'Other', riotId: 'Me#EUW' }], 0],
    [{ summonerName: 'Me#x#EUW' }, [{ summonerName: 'Me' }, { summonerName: 'Me#x' }], -1],
    [{ summonerName: 'Me#EUW' }, [{ summonerName: 'Me', riotId: 'Me#EUW' }, { summonerName: 'Me#EUW' }], 1],
    [{ summonerName: 'Me' }, [{ summonerName: 'Other', riotId: { gameName: 'Me' } }], -1],
    [{ summonerName: 'Me#EUW' }, [{ summonerName: 'Other' }], -1],
    [{}, [{ summonerName: 'Me' }], -1],
    [{ error: "Spectator mode doesn't currently support this feature" }, [{ summonerName: 'Me' }], -1],
  ];
  for (const [active, all, want] of cases) {
    assert.equal(findLocalPlayer(active, all, any), want < 0 ? null : all[want], JSON.stringify(active));
  }
});

test('the local player of every real Live Client document that has one', (t) => {
  const { findLocalPlayer } = players();
  const known = { 'liveclient.allgamedata.ranked_11.21.json': 'Zyra', 'liveclient.allgamedata.end-of-game_2025-01.json': 'Wukong' };
  const files = FIXTURES_DIR && fs.existsSync(FIXTURES_DIR)
    ? fs.readdirSync(FIXTURES_DIR).filter((f) => f.startsWith('liveclient.allgamedata.')).sort() : [];
  if (files.length === 0) return t.skip('no real fixtures');
  for (const file of files) {
    const doc = realFixture(file);
    const active = doc.activePlayer || {};
    const named = !!(active.riotIdGameName || active.summonerName);
    const player = findLocalPlayer(active, doc.allPlayers || [], (p) => !!p.championName);
    // A document whose active player has a name (the spectator's is an error object) names its player.
    assert.equal(!!player, named, file);
    if (known[file]) assert.equal(player.championName, known[file], file);
  }
  for (const file of Object.keys(known)) assert.ok(files.includes(file), file);
});
