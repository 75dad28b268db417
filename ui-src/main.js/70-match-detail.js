// The match detail page: header, team tables, the tab bar, and the OP Score and Team Analysis tabs.

// Pictures of the match detail, live and insight views that fail to load: item and ban pictures are hidden,
// champion pictures lose their address. One listener in the capture phase sees every picture of the document; the
// tier list and the champion detail, whose pictures share class names with the timeline's, hide their own. Item
// pictures keep their slot in the row.
const KEPT_ON_FAILURE = ['md-item-icon', 'build-item-icon'];
const HIDDEN_ON_FAILURE = ['ban-icon'];
const EMPTIED_ON_FAILURE = ['live-champ-icon', 'md-champ-icon', 'ops-highlight-icon', 'ops-card-icon', 'ta-bar-icon',
  'tl-champ-icon', 'dmg-icon', 'eg-icon', 'vis-icon', 'so-icon', 'cp-champ-icon'];

function watchPictureFailures() {
  document.addEventListener('error', (e) => {
    const img = e.target;
    if (!(img instanceof HTMLImageElement) || img.closest('#page-tier-list, #page-champion-detail')) return;
    if (KEPT_ON_FAILURE.some((c) => img.classList.contains(c))) img.classList.add('picture-failed');
    else if (HIDDEN_ON_FAILURE.some((c) => img.classList.contains(c))) img.classList.add('hidden');
    else if (EMPTIED_ON_FAILURE.some((c) => img.classList.contains(c)) && img.getAttribute('src')) img.setAttribute('src', '');
  }, true);
}

const MD_TAB_PLACEHOLDERS = {
  timeline: 'Click the Timeline tab to load data.',
  damage: 'Click the Damage tab to load data.',
  'early-game': 'Click the Early Game tab to load data.',
  vision: 'Click the Vision tab to load data.',
};

const MD_OBJECTIVES = [['BARON', 'baron'], ['DRAGON', 'dragon'], ['HERALD', 'riftHerald'], ['TOWER', 'tower']];

const TEAM_ANALYSIS_STATS = [
  ['Champion Kills', (p) => Number(p.kills) || 0],
  ['Gold', (p) => Number(p.goldEarned) || 0],
  ['Damage', (p) => Number(p.totalDamageDealtToChampions) || 0],
  ['Wards', (p) => Number(p.wardsPlaced) || 0],
  ['Damage Taken', (p) => Number(p.totalDamageTaken) || 0],
  ['CS', (p) => (Number(p.totalMinionsKilled) || 0) + (Number(p.neutralMinionsKilled) || 0)],
];

// Increased by every render; loads started for an earlier render drop their answers.
let matchDetailGeneration = 0;

function shownMatchId() {
  const d = state.currentMatchDetail;
  return d && d.matchData && d.matchData.metadata ? d.matchData.metadata.matchId : undefined;
}

function showMatchDetail(detail) {
  if (detail.ddragonVersion) state.ddragonVersion = detail.ddragonVersion;
  state.currentMatchDetail = detail;
  state.timelineLoaded = false;
  renderMatchDetail(detail);
  showPage('match-detail');
}

async function openMatchDetail(matchId) {
  if (!state.playerData) return;
  showOverlay();
  try {
    const detail = await matchDetailWithFallbacks(matchId);
    if (detail) showMatchDetail(detail);
  } finally {
    hideOverlay();
  }
}

// The Riot match, else the League client's copy of a cached game, else a summary of the cached game without
// scores; null (after the message box) when none can be had.
async function matchDetailWithFallbacks(matchId) {
  let firstError;
  try {
    return await invoke('get_match_detail', { matchId, platform: state.platform });
  } catch (e) {
    firstError = e;
  }
  const cached = Object.prototype.hasOwnProperty.call(lcuMatchCache, matchId) ? lcuMatchCache[matchId] : null;
  const gameId = cached && cached.info ? cached.info.gameId : 0;
  if (!cached || !gameId) {
    window.alert(errorText(firstError, 'Failed to load match detail.'));
    return null;
  }
  try {
    const puuid = state.playerData.account && state.playerData.account.puuid;
    return await invoke('get_lcu_match_detail', { gameId, puuid });
  } catch (e) {
    let names = {};
    try {
      const map = await invoke('get_champion_names_map', {});
      if (map && typeof map === 'object') names = map;
    } catch (e2) {
      names = {};
    }
    return { matchData: cached, performanceScores: [], ddragonVersion: state.ddragonVersion || '', championNames: names };
  }
}

// What every tab of one detail derives from it.
function matchView(detail) {
  const info = (detail && detail.matchData && detail.matchData.info) || {};
  const participants = (Array.isArray(info.participants) ? info.participants : []).filter((p) => p);
  const teams = Array.isArray(info.teams) ? info.teams : [];
  const scoreList = Array.isArray(detail && detail.performanceScores) ? detail.performanceScores : [];
  const scores = new Map();
  scoreList.forEach((s, i) => {
    if (s && !scores.has(s.puuid)) scores.set(s.puuid, { score: s, rank: i + 1 });
  });
  const scoreOf = (p) => Number((scores.get(p.puuid) || { score: {} }).score.performanceScore) || 0;
  const team100 = teams.find((t) => t && t.teamId === 100) || null;
  const team200 = teams.find((t) => t && t.teamId === 200) || null;
  const userPuuid = state.playerData && state.playerData.account ? state.playerData.account.puuid : undefined;
  return {
    info,
    participants,
    blue: participants.filter((p) => p.teamId === 100),
    red: participants.filter((p) => p.teamId === 200),
    team100,
    team200,
    blueWon: !!(team100 && team100.win === true),
    scores,
    scoreOf,
    rankOf: (p) => (scores.get(p.puuid) || { rank: 0 }).rank,
    marksOf: (p) => (scores.get(p.puuid) || { score: {} }).score,
    topScore: Math.max(1, ...participants.map(scoreOf)),
    user: participants.find((p) => userPuuid !== undefined && p.puuid === userPuuid) || null,
  };
}

function championOf(p) {
  return p.championName || 'Unknown';
}

function renderMatchDetail(detail) {
  matchDetailGeneration += 1;
  const view = matchView(detail);
  const info = view.info;

  let objectives = '';
  if (view.team100 && view.team200) {
    const kills = (team, key) => {
      const o = team.objectives && team.objectives[key];
      return o && o.kills !== undefined && o.kills !== null ? o.kills : 0;
    };
    objectives = `<div class="match-detail-objectives">${MD_OBJECTIVES.map(([label, key]) => `
      <div class="match-detail-obj-group">
        <span class="match-detail-obj-label">${label}</span>
        <span class="match-detail-obj-values"><span class="obj-blue">${escapeHTML(kills(view.team100, key))}</span> - <span class="obj-red">${escapeHTML(kills(view.team200, key))}</span></span>
      </div>`).join('')}</div>`;
  }
  dom.matchDetailHeader.innerHTML = `
    <div class="match-detail-header-info">
      <span class="match-detail-mode">${escapeHTML(queueName(info.queueId))}</span>
      <span class="match-detail-meta">Duration: ${escapeHTML(formatDuration(Math.floor(Number(info.gameDuration) || 0)))}</span>
    </div>${objectives}`;

  const header = (el, side, label, won) => {
    el.className = `match-detail-team-header team-header-${side}`;
    el.innerHTML = `<span class="match-detail-team-label">${label}</span>`
      + `<span class="match-detail-team-result ${won ? 'win' : 'loss'}">${won ? 'VICTORY' : 'DEFEAT'}</span>`;
  };
  header(dom.matchDetailBlueHeader, 'blue', 'BLUE TEAM', view.blueWon);
  header(dom.matchDetailRedHeader, 'red', 'RED TEAM', !view.blueWon);

  for (const [table, players] of [[dom.matchDetailBlueTable, view.blue], [dom.matchDetailRedTable, view.red]]) {
    table.innerHTML = '';
    const rows = document.createDocumentFragment();
    for (const p of players) rows.append(createMatchDetailRow(p, view.scores, view.topScore));
    table.append(rows);
  }

  for (const tab of $$('.md-tab')) tab.classList.toggle('active', tab.dataset.tab === 'overview');
  for (const pane of $$('.md-tab-content')) pane.classList.toggle('active', pane.id === 'md-tab-overview');

  renderOpScoreTab(detail);
  renderTeamAnalysisTab(detail);
  for (const [tab, text] of Object.entries(MD_TAB_PLACEHOLDERS)) {
    document.getElementById(`md-tab-${tab}`).innerHTML = `<div class="ta-empty">${text}</div>`;
  }
  for (const section of document.querySelectorAll('#md-tab-overview > .skill-order-section, #md-tab-overview > .build-path-section')) {
    section.remove();
  }

  const matchId = detail.matchData && detail.matchData.metadata ? detail.matchData.metadata.matchId : undefined;
  loadGameNote(matchId);
  loadSkillOrder(matchId, state.platform);
  loadBuildPathAnalysis(matchId, state.platform);
}

function createMatchDetailRow(p, scores, topScore) {
  const champion = championOf(p);
  const entry = scores.get(p.puuid);
  const marks = entry ? entry.score : {};
  const score = Number(marks.performanceScore) || 0;
  const n = (v) => Number(v) || 0;
  const items = [p.item0, p.item1, p.item2, p.item3, p.item4, p.item5, p.item6].map((id) => (id
    ? `<img class="md-item-icon" src="${escapeHTML(ddragonImg('item', id))}" alt="">`
    : '<div class="md-item-icon"></div>')).join('');
  let badge = '<span class="md-badge md-badge-none"></span>';
  if (marks.isMvp) badge = '<span class="md-badge md-badge-mvp">MVP</span>';
  else if (marks.isSvp) badge = '<span class="md-badge md-badge-svp">SVP</span>';

  const row = document.createElement('div');
  row.className = 'match-detail-row';
  row.innerHTML = `
    <img class="md-champ-icon" src="${escapeHTML(ddragonImg('champion', champion))}" alt="${escapeHTML(champion)}">
    <div class="md-player-info">
      <span class="md-player-name">${escapeHTML(p.riotIdGameName || p.summonerName || '')}</span>
      <span class="md-player-level">Lv ${escapeHTML(p.champLevel ?? 0)} ${escapeHTML(champion)}</span>
    </div>
    <span class="md-stat md-kda">${escapeHTML(formatKDA(n(p.kills), n(p.deaths), n(p.assists)))}</span>
    <span class="md-stat md-cs">${escapeHTML(n(p.totalMinionsKilled) + n(p.neutralMinionsKilled))}</span>
    <span class="md-stat md-damage">${escapeHTML(formatNumber(n(p.totalDamageDealtToChampions)))}</span>
    <span class="md-stat md-damage-taken">${escapeHTML(formatNumber(n(p.totalDamageTaken)))}</span>
    <span class="md-stat md-gold">${escapeHTML(formatNumber(n(p.goldEarned)))}</span>
    <span class="md-stat md-vision">${escapeHTML(n(p.visionScore))}</span>
    <div class="md-items">${items}</div>
    <div class="md-stat md-score">${escapeHTML(score.toFixed(1))}<div class="md-score-bar"><div class="md-score-bar-fill" style="width: ${Math.round((score / topScore) * 100)}%"></div></div></div>
    ${badge}`;
  return row;
}

function initMatchDetailTabs() {
  for (const tab of $$('.md-tab')) {
    tab.addEventListener('click', () => {
      for (const t of $$('.md-tab')) t.classList.toggle('active', t === tab);
      for (const pane of $$('.md-tab-content')) pane.classList.toggle('active', pane.id === `md-tab-${tab.dataset.tab}`);
      const matchId = shownMatchId();
      switch (tab.dataset.tab) {
        case 'timeline':
          if (!state.timelineLoaded) loadTimeline();
          break;
        case 'damage':
          if (state.currentMatchDetail) loadDamageBreakdown(matchId, state.platform);
          break;
        case 'early-game':
          if (state.currentMatchDetail) loadEarlyGame(matchId, state.platform);
          break;
        case 'vision':
          if (state.currentMatchDetail) loadVisionAnalysis(matchId, state.platform);
          break;
        default:
          break;
      }
    });
  }
}

// The score cut-offs apply to the 0 to 100 performance score.
function scoreColorClass(score) {
  if (score >= 80) return 'score-high';
  if (score >= 60) return 'score-mid';
  if (score >= 40) return 'score-low';
  return 'score-vlow';
}

function opScoreTitle(isMvp, score) {
  if (isMvp) return ['Unstoppable', 'Displayed unmatched performance, leading the team to victory.'];
  if (score >= 70) return ['Excellent', 'Outstanding play with dominant performance.'];
  if (score >= 50) return ['Good', 'Contributed to the team effort throughout the match.'];
  return ['Average', 'Contributed to the team effort throughout the match.'];
}

function renderOpScoreTab(detail) {
  const view = matchView(detail);
  let highlight = '<div class="ops-highlight"></div>';
  if (view.user) {
    const score = view.scoreOf(view.user);
    const [title, desc] = opScoreTitle(view.marksOf(view.user).isMvp === true, score);
    const champion = championOf(view.user);
    highlight = `<div class="ops-highlight">
      <img class="ops-highlight-icon" src="${escapeHTML(ddragonImg('champion', champion))}" alt="${escapeHTML(champion)}">
      <div class="ops-highlight-info">
        <div class="ops-highlight-title">${title}</div>
        <div class="ops-highlight-desc">${desc}</div>
      </div>
      <div class="ops-highlight-score ${scoreColorClass(score)}">${escapeHTML(score.toFixed(1))}</div>
    </div>`;
  }

  function renderTeamScores(players, label) {
    const cards = players.map((p) => {
      const score = view.scoreOf(p);
      const marks = view.marksOf(p);
      const champion = championOf(p);
      let badge = '';
      if (marks.isMvp) badge = '<span class="ops-card-badge ops-card-badge-mvp">MVP</span>';
      else if (marks.isSvp) badge = '<span class="ops-card-badge ops-card-badge-svp">SVP</span>';
      return `<div class="ops-card${p === view.user ? ' ops-card-user' : ''}">
        <span class="ops-card-rank">#${view.rankOf(p)}</span>
        <img class="ops-card-icon" src="${escapeHTML(ddragonImg('champion', champion))}" alt="${escapeHTML(champion)}">
        ${badge}
        <span class="ops-card-score ${scoreColorClass(score)}">${escapeHTML(score.toFixed(1))}</span>
      </div>`;
    }).join('');
    return `<div class="ops-team"><div class="ops-team-label">${label}</div><div class="ops-team-cards">${cards}</div></div>`;
  }

  const [winners, losers] = view.blueWon ? [view.blue, view.red] : [view.red, view.blue];
  document.getElementById('md-tab-op-score').innerHTML = `${highlight}
    <div class="ops-teams">${renderTeamScores(winners, 'Winning Team')}${renderTeamScores(losers, 'Losing Team')}</div>`;
}

function renderTeamAnalysisTab(detail) {
  const view = matchView(detail);
  const shown = [...view.blue, ...view.red];
  const circumference = 2 * Math.PI * 40;
  const cards = TEAM_ANALYSIS_STATS.map(([title, value]) => {
    const sum = (players) => players.reduce((acc, p) => acc + value(p), 0);
    const blueTotal = sum(view.blue);
    const redTotal = sum(view.red);
    const share = blueTotal + redTotal === 0 ? 50 : Math.round((100 * blueTotal) / (blueTotal + redTotal));
    const a = (share / 100) * circumference;
    const top = Math.max(1, ...shown.map(value));
    const bars = (players, side) => players.map((p) => {
      const champion = championOf(p);
      return `<div class="ta-bar-row">
        <img class="ta-bar-icon" src="${escapeHTML(ddragonImg('champion', champion))}" alt="${escapeHTML(champion)}">
        <div class="ta-bar-track"><div class="ta-bar-fill ta-bar-${side}" style="width: ${Math.round((100 * value(p)) / top)}%"></div></div>
        <span class="ta-bar-val">${escapeHTML(formatNumber(value(p)))}</span>
      </div>`;
    }).join('');
    return `<div class="ta-card">
      <div class="ta-card-title">${title}</div>
      <div class="ta-card-body">
        <div class="ta-donut-wrap">
          <svg class="ta-donut" viewBox="0 0 100 100">
            <circle cx="50" cy="50" r="40" fill="none" stroke-width="10" transform="rotate(-90 50 50)" style="stroke: var(--cp-red)" stroke-dasharray="${circumference}" stroke-dashoffset="0"></circle>
            <circle cx="50" cy="50" r="40" fill="none" stroke-width="10" transform="rotate(-90 50 50)" style="stroke: var(--cp-cyan)" stroke-dasharray="${a} ${circumference - a}" stroke-dashoffset="0"></circle>
          </svg>
          <div class="ta-donut-label"><span class="ta-donut-blue">${escapeHTML(formatNumber(blueTotal))}</span><span class="ta-donut-red">${escapeHTML(formatNumber(redTotal))}</span></div>
        </div>
        <div class="ta-bars"><div class="ta-bars-col">${bars(view.blue, 'blue')}</div><div class="ta-bars-col">${bars(view.red, 'red')}</div></div>
      </div>
    </div>`;
  }).join('');
  document.getElementById('md-tab-team-analysis').innerHTML = `<div class="ta-grid">${cards}</div>`;
}
