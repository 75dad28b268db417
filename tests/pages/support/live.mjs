// The answer of `get_live_game`: a running game of ten players with names, ranks, spells and bans, so that a case
// states only what it is about.
export function liveParticipant(over = {}) {
  return {
    puuid: 'puuid-x', championId: 103, profileIconId: 1, bot: false, teamId: 100, spell1Id: 4, spell2Id: 14,
    perks: {}, gameCustomizationObjects: [{ category: 'player-name-display', content: 'Name' }], ...over,
  };
}

const CHAMPIONS = { 103: 'Ahri', 266: 'Aatrox', 64: 'LeeSin', 222: 'Jinx', 412: 'Thresh', 84: 'Akali', 51: 'Caitlyn', 25: 'Morgana', 86: 'Garen', 121: 'Khazix' };
const IDS = [103, 266, 64, 222, 412, 84, 51, 25, 86, 121];

// Ten participants: p1..p5 on team 100 (p1 is the viewed player, puuid-player), p6..p10 on team 200.
export function liveParticipants() {
  return IDS.map((id, i) => liveParticipant({
    puuid: i === 0 ? 'puuid-player' : `puuid-p${i + 1}`,
    championId: id,
    teamId: i < 5 ? 100 : 200,
    gameCustomizationObjects: [{ category: 'player-name-display', content: `Player${i + 1}` }],
  }));
}

export function liveAnswer({ gameInfo = {}, participants, participantRanks, championNames, spellNames, ddragonVersion = '15.4.1', ...info } = {}) {
  return {
    gameInfo: {
      gameId: 7001, gameType: 'MATCHED_GAME', gameStartTime: 0, mapId: 11, gameLength: 725, platformId: 'EUW1',
      gameMode: 'CLASSIC', gameQueueConfigId: 420,
      participants: participants || liveParticipants(),
      bannedChampions: [{ championId: 86, teamId: 100, pickTurn: 1 }, { championId: -1, teamId: 200, pickTurn: 2 }],
      ...info, ...gameInfo,
    },
    participantRanks: participantRanks || {
      'puuid-player': [{ queueType: 'RANKED_SOLO_5x5', tier: 'DIAMOND', rank: 'II', leaguePoints: 45, wins: 60, losses: 40 }],
    },
    championNames: championNames || Object.fromEntries(Object.entries(CHAMPIONS)),
    spellNames: spellNames || { 4: 'Flash', 14: 'Ignite', 11: 'Smite', 7: 'Heal' },
    ddragonVersion,
  };
}
