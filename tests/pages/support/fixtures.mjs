// Builders of the records the pages read, so that each case states only the fields that show its fault, and the
// hostile texts every page's table of cases carries.
import fs from 'node:fs';
import path from 'node:path';

export const FIXTURES_DIR = process.env.TAVRIX_FIXTURES_DIR || '';

// Texts that would run script or break markup if a page inserted them unescaped. A page that lets one through
// sets window.__pwned (and throws no error, so the check is explicit).
export const HOSTILE = [
  '<img src=x onerror="window.__pwned=1">',
  '"><img src=x onerror=window.__pwned=1>',
  "'><svg onload=window.__pwned=1>",
  '</script><script>window.__pwned=1</script>',
  'A&amp;B <b>bold</b> "quoted" \'single\'',
];

let seq = 0;
const nextId = () => ++seq;

export function account(over = {}) {
  return { puuid: 'puuid-player', gameName: 'Player', tagLine: 'EUW', ...over };
}

export function summoner(over = {}) {
  return { id: 'summoner-id', puuid: 'puuid-player', profileIconId: 4568, revisionDate: 1700000000000, summonerLevel: 321, ...over };
}

export function leagueEntry(over = {}) {
  return {
    leagueId: 'league-1', queueType: 'RANKED_SOLO_5x5', tier: 'GOLD', rank: 'II', summonerId: 'summoner-id',
    puuid: 'puuid-player', leaguePoints: 57, wins: 52, losses: 48, veteran: false, inactive: false,
    freshBlood: false, hotStreak: false, ...over,
  };
}

export function participant(over = {}) {
  const id = nextId();
  return {
    puuid: `puuid-${id}`, participantId: 1, teamId: 100, championId: 103, championName: 'Ahri', win: true,
    kills: 7, deaths: 2, assists: 9, totalMinionsKilled: 170, neutralMinionsKilled: 17,
    totalDamageDealtToChampions: 23400, item0: 3089, item1: 3020, item2: 3165, item3: 0, item4: 0, item5: 0, item6: 3340,
    teamPosition: 'MIDDLE', summonerName: `Summoner ${id}`, riotIdGameName: `Name${id}`, riotIdTagline: 'TAG', ...over,
  };
}

// A match: `player` is the viewed player's participant (fields over the defaults; null leaves the player out),
// `others` further participants.
export function match({ matchId, gameId, gameCreation, gameDuration = 1685, queueId = 420, player = {}, others = [], puuid = 'puuid-player' } = {}) {
  const n = nextId();
  const id = gameId ?? 7000000000 + n;
  const participants = [];
  if (player !== null) participants.push(participant({ puuid, ...player }));
  for (const o of others) participants.push(participant(o));
  while (participants.length < 2) participants.push(participant({ win: player?.win === false }));
  return {
    metadata: { dataVersion: '2', matchId: matchId ?? `EUW1_${id}`, participants: participants.map((p) => p.puuid) },
    info: {
      gameId: id, gameCreation: gameCreation ?? 1700000000000 + n * 3600000, gameDuration, queueId,
      gameMode: 'CLASSIC', mapId: 11, platformId: 'EUW1', participants, teams: [],
    },
  };
}

// Matches numbered from the newest: creation times fall by an hour each.
export function matches(count, { from = 1, puuid = 'puuid-player', start = 1710000000000, ...rest } = {}) {
  const out = [];
  for (let i = 0; i < count; ++i) {
    const k = from + i;
    out.push(match({ gameId: 9000 + k, matchId: `EUW1_${9000 + k}`, gameCreation: start - k * 3600000, puuid, ...rest }));
  }
  return out;
}

export function lookupAnswer({ account: a = {}, summoner: s = {}, rankedEntries = [leagueEntry()], recentMatches = [] } = {}) {
  return { account: account(a), summoner: summoner(s), rankedEntries, recentMatches };
}

// A promise the test settles when it likes: const d = deferred(); … d.resolve(value).
export function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

// A real document of the shared fixtures (parsed), or null when the folder is absent (the caller skips).
export function realFixture(name) {
  if (!FIXTURES_DIR) return null;
  const file = path.join(FIXTURES_DIR, name);
  if (!fs.existsSync(file)) return null;
  return JSON.parse(fs.readFileSync(file, 'utf8'));
}
