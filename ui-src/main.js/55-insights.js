// The profile's insight sections: tags with Clash badges, champion pool, roles and the LP chart. Each loader is
// started without waiting, drops its answers once another profile is shown, and shows nothing for its errors.

const TAG_CLASSES = {
  'Hot Streak': 'tag-hot',
  'Win Streaker': 'tag-hot',
  'KDA Player': 'tag-good',
  'Safe Player': 'tag-good',
  Tilted: 'tag-bad',
  'Vision Master': 'tag-vision',
  'First Blood King': 'tag-fb',
};

const ROLE_DISPLAY = {
  TOP: ['\u2694', 'TOP'],
  JUNGLE: ['\u{1F332}', 'JUNGLE'],
  MIDDLE: ['\u2B50', 'MID'],
  BOTTOM: ['\u{1F3F9}', 'ADC'],
  UTILITY: ['\u{1F6E1}', 'SUPPORT'],
};

const LP_CHART = { width: 600, height: 180, top: 15, right: 15, bottom: 25, left: 50 };

// A fraction as a whole percent, halves upward (0.565 gives 57 whatever the binary fraction's last digits).
function wholePercent(fraction) {
  return Math.round(Number(((Number(fraction) || 0) * 100).toFixed(9)));
}

function loadProfileEnhancements(puuid, platform) {
  loadChampionPool(puuid, platform);
  loadRoleStats(puuid, platform);
  loadPlayerTags(puuid, platform);
  loadLpHistory(puuid, platform);
  loadClashInfo(puuid, platform);
}

function profileGuard() {
  const generation = profileGeneration;
  return () => generation === profileGeneration;
}

function tagChip(text, cls, tooltip) {
  const chip = document.createElement('span');
  chip.className = `player-tag ${cls}`;
  chip.textContent = text;
  chip.title = tooltip;
  return chip;
}

async function loadChampionPool(puuid, platform) {
  const current = profileGuard();
  try {
    const pool = await invoke('get_champion_pool', { puuid, platform });
    if (!current() || !Array.isArray(pool) || pool.length === 0) return;
    dom.championPoolSection.classList.remove('hidden');
    dom.championPoolList.innerHTML = pool.slice(0, 10).map((e) => {
      const wr = wholePercent(e.winRate);
      return `<div class="cp-entry">
        <img class="cp-champ-icon" src="${escapeHTML(ddragonImg('champion', e.championName))}" alt="">
        <div class="cp-info"><span class="cp-name">${escapeHTML(e.championName)}</span><span class="cp-mastery">M${escapeHTML(e.masteryLevel ?? 0)}</span></div>
        <div class="cp-stats">
          <span class="cp-games">${escapeHTML(e.games ?? 0)}G</span>
          <span class="cp-wr ${wrClass(wr)}">${wr}%</span>
          <span class="cp-kda">${escapeHTML((Number(e.avgKda) || 0).toFixed(1))} KDA</span>
        </div>
        <div class="cp-bar"><div class="cp-bar-fill" style="width: ${wr}%"></div></div>
      </div>`;
    }).join('');
  } catch (e) {
    // The section stays hidden.
  }
}

async function loadRoleStats(puuid, platform) {
  const current = profileGuard();
  try {
    const roles = await invoke('get_role_stats', { puuid, platform });
    if (!current() || !Array.isArray(roles) || roles.length === 0) return;
    dom.roleStatsSection.classList.remove('hidden');
    dom.roleStatsCards.innerHTML = roles.map((r) => {
      const role = String(r.role ?? '');
      const [icon, name] = Object.prototype.hasOwnProperty.call(ROLE_DISPLAY, role) ? ROLE_DISPLAY[role] : ['\u2753', role];
      const wr = wholePercent(r.winRate);
      const one = (v) => (Number(v) || 0).toFixed(1);
      return `<div class="role-card">
        <div class="role-card-header"><span class="role-icon">${icon}</span><span class="role-name">${escapeHTML(name)}</span></div>
        <div class="role-card-stats">
          <div class="role-stat"><span class="role-stat-label">GAMES</span><span class="role-stat-val">${escapeHTML(r.games ?? 0)}</span></div>
          <div class="role-stat"><span class="role-stat-label">WR</span><span class="role-stat-val ${wrClass(wr)}">${wr}%</span></div>
          <div class="role-stat"><span class="role-stat-label">KDA</span><span class="role-stat-val">${one(r.avgKills)}/${one(r.avgDeaths)}/${one(r.avgAssists)}</span></div>
        </div>
      </div>`;
    }).join('');
  } catch (e) {
    // The section stays hidden.
  }
}

async function loadPlayerTags(puuid, platform) {
  const current = profileGuard();
  try {
    const tags = await invoke('get_player_tags', { puuid, platform });
    if (!current() || !Array.isArray(tags) || tags.length === 0) return;
    dom.playerTagsSection.classList.remove('hidden');
    const chips = document.createDocumentFragment();
    for (const t of tags) {
      if (!t) continue;
      const tag = String(t.tag ?? '');
      const cls = Object.prototype.hasOwnProperty.call(TAG_CLASSES, tag) ? TAG_CLASSES[tag] : 'tag-default';
      chips.append(tagChip(tag, cls, String(t.description ?? '')));
    }
    dom.playerTags.prepend(chips);
  } catch (e) {
    // No chips.
  }
}

async function loadClashInfo(puuid, platform) {
  const current = profileGuard();
  let registrations;
  try {
    registrations = await invoke('get_clash_player', { puuid, platform });
  } catch (e) {
    return;
  }
  if (!current() || !Array.isArray(registrations) || registrations.length === 0) return;
  dom.playerTags.append(tagChip('CLASH PLAYER', 'tag-good', `Registered in ${registrations.length} clash team(s)`));
  dom.playerTagsSection.classList.remove('hidden');

  const teamId = registrations[0] && registrations[0].teamId;
  if (typeof teamId === 'string' && teamId !== '') {
    try {
      const team = await invoke('get_clash_team', { teamId, platform });
      if (!current()) return;
      if (team && typeof team.name === 'string' && team.name !== '') {
        dom.playerTags.append(tagChip(`TEAM: ${team.name}`, 'tag-good', `Clash team: ${team.name}`));
      }
    } catch (e) {
      if (!current()) return;
    }
  }
  try {
    const tournaments = await invoke('get_clash_tournaments', { platform });
    if (!current() || !Array.isArray(tournaments) || tournaments.length === 0) return;
    const first = tournaments[0] || {};
    dom.playerTags.append(tagChip(`CLASH: ${first.nameKey ? first.nameKey : 'Upcoming'}`, 'tag-fb', 'Next clash tournament'));
  } catch (e) {
    // The other badges stay.
  }
}

async function loadLpHistory(puuid, platform) {
  const current = profileGuard();
  try {
    await invoke('record_lp_snapshot', { puuid, platform });
  } catch (e) {
    // The history is read all the same.
  }
  if (!current()) return;
  try {
    const history = await invoke('get_lp_history', { puuid });
    if (!current()) return;
    const snapshots = (history && Array.isArray(history.snapshots) ? history.snapshots : [])
      .filter((s) => s && s.queueType === 'RANKED_SOLO_5x5');
    if (snapshots.length < 2) return;
    dom.lpHistorySection.classList.remove('hidden');
    renderLpChart(dom.lpHistoryChart, snapshots);
  } catch (e) {
    // The section stays hidden.
  }
}

function renderLpChart(container, snapshots) {
  const c = LP_CHART;
  const plotW = c.width - c.left - c.right;
  const plotH = c.height - c.top - c.bottom;
  const points = snapshots.map((s) => Number(s.leaguePoints) || 0);
  const min = Math.min(...points);
  let max = Math.max(...points);
  if (max === min) max = min + 10;
  const n = points.length;
  const path = points.map((lp, i) => {
    const x = c.left + (n > 1 ? i / (n - 1) : 0) * plotW;
    const y = c.top + plotH - ((lp - min) / (max - min)) * plotH;
    return `${i === 0 ? 'M' : 'L'}${x.toFixed(1)},${y.toFixed(1)}`;
  }).join('');
  const parts = [`<path d="${path}" fill="none" style="stroke: var(--cp-cyan)" stroke-width="2"></path>`];
  for (let g = 0; g <= 3; ++g) {
    const gy = Number((c.top + (g / 3) * plotH).toFixed(2));
    const label = Math.round(max - (g / 3) * (max - min));
    parts.push(`<text x="${c.left - 5}" y="${Number((gy + 4).toFixed(2))}" text-anchor="end" font-size="10" style="fill: var(--cp-text-muted); font-family: var(--font-mono)">${label}</text>`);
    parts.push(`<line x1="${c.left}" y1="${gy}" x2="${c.width - c.right}" y2="${gy}" style="stroke: var(--cp-border)" stroke-width="0.5"></line>`);
  }
  container.innerHTML = `<svg class="lp-svg" viewBox="0 0 ${c.width} ${c.height}">${parts.join('')}</svg>`;
}
