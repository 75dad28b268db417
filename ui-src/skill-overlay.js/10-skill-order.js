// The skill-order overlay: the recommended order of Q, W, E and R for the local player's champion, one cell per
// level, with the levels reached dimmed and the next one highlighted.
const PAGE = { contentId: 'skill-content', tickMs: 2000, settingsEvery: 15, work: pollSkillOrder };
const CALL_TIMEOUT_MS = 3000;
const MAX_CELLS = 18;
const SKILL_COLORS = { Q: '#3be2e2', W: '#4CAF50', E: '#f5e642', R: '#ff4e4e' };

let champNameToId = null;
let cachedChampionName = '';
let cachedChampionId = null;

function skillColor(key, otherwise) {
  return Object.prototype.hasOwnProperty.call(SKILL_COLORS, key) ? SKILL_COLORS[key] : otherwise;
}

async function loadChampionNames() {
  try {
    const names = await invokeWithTimeout('get_champion_names_map', {}, CALL_TIMEOUT_MS);
    if (names !== null && names !== undefined) champNameToId = championIndex(names);
  } catch (e) {
    // Asked again on the next poll.
  }
}

// What the page reads of the game client's document, so that the document itself is not kept while the
// recommendation is asked for: the active player's level and, until the champion is known, the local player's
// champion name (null when there is none).
function clientFields(data) {
  if (!data || !data.activePlayer || !data.allPlayers) return null;
  let championName = null;
  if (cachedChampionId === null) {
    const player = findLocalPlayer(data.activePlayer, data.allPlayers, (p) => !!p.championName);
    if (player) championName = player.championName;
  }
  return { level: data.activePlayer.level || 1, championName };
}

async function pollSkillOrder() {
  if (champNameToId === null) await loadChampionNames();

  const seen = clientFields(await invokeWithTimeout('get_game_client_data', {}, CALL_TIMEOUT_MS));
  if (!seen) {
    showIdle('Detecting champion...');
    return;
  }
  if (cachedChampionId === null && seen.championName !== null) {
    cachedChampionName = seen.championName;
    if (champNameToId !== null) cachedChampionId = lookupChampionId(champNameToId, seen.championName);
  }
  if (cachedChampionId === null) {
    showIdle('Detecting champion...');
    return;
  }

  // The level counts the points spent: the order is taken as followed, so the next cell is the level after it.
  const level = seen.level;
  const rec = await invokeWithTimeout('get_skill_recommendation', { championId: cachedChampionId, role: null }, CALL_TIMEOUT_MS);
  if (rec) {
    rec.currentLevel = level;
    if (Array.isArray(rec.skillOrder) && level < rec.skillOrder.length) rec.nextSkill = rec.skillOrder[level];
  }
  renderSkillOrder(rec);
}

function renderSkillOrder(rec) {
  if (!rec || !Array.isArray(rec.skillOrder) || rec.skillOrder.length === 0) {
    showIdle('No skill data');
    return;
  }
  const current = rec.currentLevel;
  const cells = rec.skillOrder.slice(0, MAX_CELLS).map((key, i) => {
    const level = i + 1;
    let cls = '';
    if (level === current + 1) cls = ' skill-next';
    else if (level <= current) cls = ' skill-past';
    return `<div class="skill-cell${cls}" style="--skill-color: ${skillColor(key, '#888')}">` +
      `<span class="skill-level">${level}</span><span class="skill-key">${escapeHTML(key)}</span></div>`;
  }).join('');
  let html = `<div class="skill-header"><span class="skill-champ">${escapeHTML(cachedChampionName)}</span>` +
    `<span class="skill-max-order">${escapeHTML(rec.maxOrder)}</span></div><div class="skill-grid">${cells}</div>`;
  if (rec.nextSkill) {
    html += `<div class="skill-next-label">Next: <span class="skill-next-key" style="color: ${skillColor(rec.nextSkill, '#fff')}">` +
      `${escapeHTML(rec.nextSkill)}</span></div>`;
  }
  setContent(html);
}
