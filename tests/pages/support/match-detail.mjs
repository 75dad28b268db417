// A match detail answer (`get_match_detail`): ten participants with ids 1 to 10 (1 to 5 on team 100, the viewed
// player first), both teams with objectives, and performance scores best first, so that a case states only what it
// is about.
const CHAMPIONS = ['Ahri', 'Aatrox', 'LeeSin', 'Jinx', 'Thresh', 'Akali', 'Caitlyn', 'Morgana', 'Garen', 'Khazix'];

export function detailParticipant(i, over = {}) {
  return {
    participantId: i + 1, puuid: i === 0 ? 'puuid-player' : `puuid-p${i + 1}`, teamId: i < 5 ? 100 : 200,
    championName: CHAMPIONS[i], champLevel: 18 - i, riotIdGameName: `Player${i + 1}`, summonerName: `Summoner${i + 1}`,
    kills: 10 - i, deaths: i, assists: 5, totalMinionsKilled: 200 - i * 10, neutralMinionsKilled: 10,
    totalDamageDealtToChampions: 30000 - i * 1000, totalDamageTaken: 20000 + i * 500, goldEarned: 15000 - i * 300,
    visionScore: 20 + i, wardsPlaced: 10 + i, item0: 3089, item1: 3020, item2: 0, item3: 3165, item4: 0, item5: 0,
    item6: 3340, win: i < 5, ...over,
  };
}

export function detailTeams({ blueWin = true, objectives } = {}) {
  const obj = (baron, dragon, herald, tower) => ({
    baron: { first: false, kills: baron }, dragon: { first: false, kills: dragon },
    riftHerald: { first: false, kills: herald }, tower: { first: false, kills: tower },
  });
  return [
    { teamId: 100, win: blueWin, bans: [], objectives: objectives ? objectives[0] : obj(1, 3, 1, 9) },
    { teamId: 200, win: !blueWin, bans: [], objectives: objectives ? objectives[1] : obj(0, 2, 0, 4) },
  ];
}

// Scores of the participants, best first: `values` by participant index (default 90, 85, ... down to 45).
export function detailScores(participants, values) {
  return participants
    .map((p, i) => ({ puuid: p.puuid, championName: p.championName, performanceScore: values ? values[i] : 90 - i * 5,
      isMvp: false, isSvp: false, rank: 0 }))
    .sort((a, b) => b.performanceScore - a.performanceScore)
    .map((s, i) => ({ ...s, rank: i + 1, isMvp: i === 0, isSvp: i === 1 }));
}

export function detailAnswer({ matchId = 'EUW1_7001', queueId = 420, gameDuration = 1867, participants, teams, scores,
  championNames = {}, ddragonVersion = '15.4.1', gameId = 7001 } = {}) {
  const ps = participants || Array.from({ length: 10 }, (_, i) => detailParticipant(i));
  return {
    matchData: {
      metadata: { dataVersion: '2', matchId, participants: ps.map((p) => p.puuid) },
      info: { gameId, gameCreation: 1700000000000, gameDuration, queueId, gameMode: 'CLASSIC', mapId: 11,
        platformId: 'EUW1', participants: ps, teams: teams || detailTeams() },
    },
    performanceScores: scores || detailScores(ps),
    championNames,
    ddragonVersion,
  };
}

// A timeline of `frames` frames a minute apart (or at the given times) where each participant's values grow with
// time: gold = 500 + 100 × minute × (id), xp and cs alike.
export function timelineAnswer({ times, participantIds = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10], value } = {}) {
  const ts = times || Array.from({ length: 31 }, (_, i) => i * 60000);
  return {
    metadata: { dataVersion: '2', matchId: 'EUW1_7001', participants: [] },
    info: {
      frameInterval: 60000,
      frames: ts.map((t, k) => ({
        timestamp: t,
        events: [],
        participantFrames: Object.fromEntries(participantIds.map((id) => {
          const v = value ? value(id, k, t) : { totalGold: 500 + 100 * k * id, xp: 50 * k * id, minionsKilled: 5 * k, jungleMinionsKilled: id === 3 || id === 8 ? 4 * k : 0 };
          return [String(id), { participantId: id, ...v }];
        })),
      })),
    },
  };
}
