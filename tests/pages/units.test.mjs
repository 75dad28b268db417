// The main page's shared formatting and picture functions, from their own piece of main.js.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { loadPiece } from './support/units.mjs';

const NAMES = ['formatDuration', 'formatKDA', 'calcKDAr', 'calcWinrate', 'formatNumber', 'queueName', 'tierAbbrev',
  'rankClass', 'wrClass', 'escapeHTML', 'ddragonImg', 'errorText'];

function helpers(state = { ddragonVersion: null }) {
  return loadPiece('main.js', '20-helpers.js', NAMES, { state, dom: {}, window: {}, document: {} });
}

test('durations, KDA, win rates and numbers', () => {
  const h = helpers();
  const cases = [
    [h.formatDuration(0), '0:00'], [h.formatDuration(4504), '75:04'], [h.formatDuration(1805), '30:05'],
    [h.formatDuration(59), '0:59'], [h.formatDuration(60), '1:00'],
    [h.formatKDA(7, 0, 3), '7 / 0 / 3'],
    [h.calcKDAr(3, 0, 5), '8.0'], [h.calcKDAr(2, 4, 2), '1.0'], [h.calcKDAr(5, 0, 3), '8.0'], [h.calcKDAr(7, 2, 9), '8.0'],
    [h.calcWinrate(0, 0), 0], [h.calcWinrate(0, 3), '0.0'], [h.calcWinrate(2, 1), '66.7'], [h.calcWinrate(52, 48), '52.0'],
    [h.formatNumber(999), '999'], [h.formatNumber(1000), '1.0k'], [h.formatNumber(15300), '15.3k'],
    [h.formatNumber(950), '950'], [h.formatNumber(12345), '12.3k'], [h.formatNumber(0), '0'],
  ];
  for (const [got, want] of cases) assert.equal(got, want);
});

test('queues, tiers and win-rate bands', () => {
  const h = helpers();
  const cases = [
    [h.queueName(420), 'Ranked Solo/Duo'], [h.queueName(440), 'Ranked Flex'], [h.queueName(450), 'ARAM'],
    [h.queueName(1700), 'Arena'], [h.queueName(2405), 'ARAM Mayhem'], [h.queueName(0), 'Custom'],
    [h.queueName(undefined), 'Custom'], [h.queueName('toString'), 'Custom'],
    [h.tierAbbrev('GRANDMASTER'), 'GM'], [h.tierAbbrev('grandmaster'), 'GM'], [h.tierAbbrev('GrandMaster'), 'GM'],
    [h.tierAbbrev('emerald'), 'E'], [h.tierAbbrev('unknownTier'), 'u'], [h.tierAbbrev(''), '?'], [h.tierAbbrev(null), '?'],
    [h.tierAbbrev('constructor'), 'c'],
    [h.rankClass('emerald'), 'rank-mid'], [h.rankClass('EMERALD'), 'rank-mid'], [h.rankClass('Challenger'), 'rank-high'],
    [h.rankClass('SILVER'), 'rank-low'], [h.rankClass(''), 'rank-low'], [h.rankClass(undefined), 'rank-low'],
    [h.wrClass(55), 'wr-high'], [h.wrClass(54.9), 'wr-mid'], [h.wrClass(48), 'wr-mid'], [h.wrClass(47.9), 'wr-low'],
  ];
  for (const [got, want] of cases) assert.equal(got, want);
});

test('escaping: markup and both quotes become references; absent values are empty; numbers are written', () => {
  const h = helpers();
  assert.equal(h.escapeHTML('<img src=x onerror="a">'), '&lt;img src=x onerror=&quot;a&quot;&gt;');
  assert.equal(h.escapeHTML("it's & </script>"), 'it&#39;s &amp; &lt;/script&gt;');
  assert.equal(h.escapeHTML(null), '');
  assert.equal(h.escapeHTML(undefined), '');
  assert.equal(h.escapeHTML(''), '');
  assert.equal(h.escapeHTML(0), '0');
  assert.equal(h.escapeHTML(12.5), '12.5');
  assert.equal(h.escapeHTML(false), 'false');
});

test('picture addresses: the fallback version until one is known, encoded version and id, empty for other kinds', () => {
  const state = { ddragonVersion: null };
  const h = helpers(state);
  assert.equal(h.ddragonImg('item', 3089), 'https://ddragon.leagueoflegends.com/cdn/14.1.1/img/item/3089.png');
  state.ddragonVersion = '15.4.1';
  const cases = [
    ['champion', 'Ahri', 'https://ddragon.leagueoflegends.com/cdn/15.4.1/img/champion/Ahri.png'],
    ['profileicon', 4568, 'https://ddragon.leagueoflegends.com/cdn/15.4.1/img/profileicon/4568.png'],
    ['spell', 'SummonerFlash', 'https://ddragon.leagueoflegends.com/cdn/15.4.1/img/spell/SummonerFlash.png'],
    ['champion', '../../x?y#z "q"', 'https://ddragon.leagueoflegends.com/cdn/15.4.1/img/champion/..%2F..%2Fx%3Fy%23z%20%22q%22.png'],
    ['rune', 8005, ''],
    ['', 'Ahri', ''],
  ];
  for (const [type, id, want] of cases) assert.equal(h.ddragonImg(type, id), want, `${type} ${id}`);
  state.ddragonVersion = '1/../2';
  assert.equal(h.ddragonImg('item', 1), 'https://ddragon.leagueoflegends.com/cdn/1%2F..%2F2/img/item/1.png');
});

test('error texts: a text as it is, else a message, else the fallback', () => {
  const h = helpers();
  assert.equal(h.errorText('Player not found', 'x'), 'Player not found');
  assert.equal(h.errorText(new Error('boom'), 'x'), 'boom');
  assert.equal(h.errorText({}, 'Failed to look up player.'), 'Failed to look up player.');
  assert.equal(h.errorText(null, 'Failed to look up player.'), 'Failed to look up player.');
});
