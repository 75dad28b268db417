// The local player of a Live Client Data document, and champion ids for the names the game displays.

// Display names whose letters and digits still differ from the static-data id.
const CHAMPION_ALIASES = { wukong: 'monkeyking', nunuwillump: 'nunu', renataglasc: 'renata' };

function championKey(name) {
  const key = String(name).toLowerCase().replace(/[^\p{L}\p{N}]/gu, '');
  return Object.prototype.hasOwnProperty.call(CHAMPION_ALIASES, key) ? CHAMPION_ALIASES[key] : key;
}

// The names map ({ "62": "MonkeyKing", … }) turned around: normalised name -> numeric id.
function championIndex(namesMap) {
  const index = new Map();
  for (const id of Object.keys(namesMap)) {
    const name = namesMap[id];
    const numeric = Number.parseInt(id, 10);
    if (typeof name === 'string' && Number.isInteger(numeric)) index.set(championKey(name), numeric);
  }
  return index;
}

// "Lee Sin", "Kai'Sa", "Wukong" → the champion's numeric id, or null.
function lookupChampionId(index, championName) {
  if (typeof championName !== 'string' || championName === '') return null;
  const id = index.get(championKey(championName));
  return id === undefined ? null : id;
}

function playerName(p) {
  return (p && (p.riotIdGameName || p.summonerName)) || '';
}

// The first player (that `accept` takes) named like the active player. Current game clients name the active
// player "name#tag" while the players carry the game name alone, so when no name is equal the player whose riotId
// is the active name, or whose summoner name is the active name without its "#tag", is taken.
function findLocalPlayer(activePlayer, allPlayers, accept) {
  const name = playerName(activePlayer);
  const exact = allPlayers.find((p) => p && playerName(p) === name && accept(p));
  if (exact) return exact;
  if (name === '') return null;
  const hash = name.lastIndexOf('#');
  const gameName = hash >= 0 ? name.slice(0, hash) : null;
  const relaxed = allPlayers.find((p) => p && accept(p) && (
    (typeof p.riotId === 'string' && p.riotId === name) ||
    (gameName !== null && typeof p.summonerName === 'string' && !p.summonerName.includes('#') && p.summonerName === gameName)));
  return relaxed || null;
}
