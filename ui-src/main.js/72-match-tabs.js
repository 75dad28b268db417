// The match detail's own loads: Timeline, Damage, Early Game and Vision tabs, the Skill Order and Build Paths
// sections of the Overview, the game note and the export. Each asks its command for the shown match.

const TIMELINE_SERIES = {
  gold: (f) => Number(f.totalGold) || 0,
  xp: (f) => Number(f.xp) || 0,
  cs: (f) => (Number(f.minionsKilled) || 0) + (Number(f.jungleMinionsKilled) || 0),
};

const CHART = { width: 700, height: 280, top: 20, right: 20, bottom: 30, left: 55 };

const VISION_RATING_CLASSES = { Excellent: 'vis-excellent', Good: 'vis-good', Average: 'vis-avg' };

function loadingBox(text) {
  return `<div class="ta-empty"><span class="spinner"></span>${text}</div>`;
}

function messageBox(text) {
  return `<div class="ta-empty">${text}</div>`;
}

function tabPane(name) {
  return document.getElementById(`md-tab-${name}`);
}

// True while the render that started a load is still the one shown.
function matchLoadGuard() {
  const generation = matchDetailGeneration;
  return () => generation === matchDetailGeneration;
}

function champImg(cls, name) {
  const champion = name || 'Unknown';
  return `<img class="${cls}" src="${escapeHTML(ddragonImg('champion', champion))}" alt="${escapeHTML(champion)}">`;
}

async function loadTimeline() {
  const detail = state.currentMatchDetail;
  if (!detail) return;
  const current = matchLoadGuard();
  const pane = tabPane('timeline');
  pane.innerHTML = loadingBox('Loading timeline...');
  let timeline;
  try {
    timeline = await invoke('get_match_timeline', { matchId: shownMatchId(), platform: state.platform });
  } catch (e) {
    if (current()) pane.innerHTML = messageBox('Timeline data not available for this match.');
    return;
  }
  if (!current()) return;
  state.timelineLoaded = true;
  renderTimelineTab(timeline, detail.matchData);
}

function renderTimelineTab(timeline, matchData) {
  const pane = tabPane('timeline');
  const frames = timeline && timeline.info && Array.isArray(timeline.info.frames) ? timeline.info.frames : [];
  if (frames.length === 0) {
    pane.innerHTML = messageBox('Timeline data not available for this match.');
    return;
  }
  const participants = (matchData && matchData.info && Array.isArray(matchData.info.participants)
    ? matchData.info.participants : []).filter((p) => p);
  const teamOf = new Map(participants.map((p) => [Number(p.participantId), p.teamId]));

  // One point per frame for each series: the time and the two team sums.
  function aggregateFrames() {
    const series = { gold: [], xp: [], cs: [] };
    for (const frame of frames) {
      const sums = { gold: [0, 0], xp: [0, 0], cs: [0, 0] };
      const entries = frame && frame.participantFrames && typeof frame.participantFrames === 'object' ? frame.participantFrames : {};
      for (const [key, entry] of Object.entries(entries)) {
        if (!entry) continue;
        const team = teamOf.get(Number(entry.participantId ?? key));
        const side = team === 100 ? 0 : team === 200 ? 1 : -1;
        if (side < 0) continue;
        for (const name of Object.keys(series)) sums[name][side] += TIMELINE_SERIES[name](entry);
      }
      const time = Number(frame && frame.timestamp) || 0;
      for (const name of Object.keys(series)) series[name].push({ time, blue: sums[name][0], red: sums[name][1] });
    }
    return series;
  }

  function drawChart(points) {
    const area = document.getElementById('tl-chart-area');
    if (!area || !points || points.length === 0) return;
    const plotW = CHART.width - CHART.left - CHART.right;
    const plotH = CHART.height - CHART.top - CHART.bottom;
    const last = points[points.length - 1].time;
    const span = Math.max(last, 1);
    const top = Math.max(1, ...points.map((p) => Math.max(p.blue, p.red)));
    const x = (t) => CHART.left + (t / span) * plotW;
    const y = (v) => CHART.top + plotH - (v / top) * plotH;
    const parts = [];
    for (let i = 0; i <= 4; ++i) {
      const g = CHART.top + (i / 4) * plotH;
      parts.push(`<line x1="${CHART.left}" y1="${g}" x2="${CHART.width - CHART.right}" y2="${g}" style="stroke: var(--cp-border)" stroke-width="0.5"></line>`);
      parts.push(`<text x="${CHART.left - 8}" y="${g + 4}" style="fill: var(--cp-text-muted); font-family: var(--font-mono)" font-size="11" text-anchor="end">${escapeHTML(formatNumber(Math.round(top * (1 - i / 4))))}</text>`);
    }
    const steps = Math.min(Math.floor(last / 120000), 15);
    const times = [0];
    if (steps > 0) {
      const interval = Math.ceil(last / 60000 / steps) * 60000;
      for (let t = interval; t <= last; t += interval) times.push(t);
    }
    for (const t of times) {
      parts.push(`<text x="${x(t)}" y="${CHART.height - 5}" style="fill: var(--cp-text-muted); font-family: var(--font-mono)" font-size="11" text-anchor="middle">${Math.round(t / 60000)}m</text>`);
    }
    const path = (side) => points.map((p, i) => `${i === 0 ? 'M' : 'L'}${x(p.time).toFixed(1)},${y(p[side]).toFixed(1)}`).join('');
    parts.push(`<path d="${path('blue')}" fill="none" style="stroke: var(--cp-cyan)" stroke-width="2"></path>`);
    parts.push(`<path d="${path('red')}" fill="none" style="stroke: var(--cp-red)" stroke-width="2"></path>`);
    area.innerHTML = `<svg class="tl-svg" viewBox="0 0 ${CHART.width} ${CHART.height}">${parts.join('')}</svg>`;
  }

  const icons = (team) => participants.filter((p) => p.teamId === team).map((p) => champImg('tl-champ-icon', p.championName)).join('');
  pane.innerHTML = `
    <div class="tl-sub-tabs">
      <button class="tl-sub-tab active" data-tl="gold">Gold over time</button>
      <button class="tl-sub-tab" data-tl="xp">XP over time</button>
      <button class="tl-sub-tab" data-tl="cs">CS over time</button>
    </div>
    <div class="tl-team-icons">
      <div class="tl-team-side"><span class="tl-team-label">Blue Team</span><div class="tl-icons">${icons(100)}</div></div>
      <div class="tl-team-side"><span class="tl-team-label">Red Team</span><div class="tl-icons">${icons(200)}</div></div>
    </div>
    <div id="tl-chart-area" class="tl-chart-area"></div>`;
  const series = aggregateFrames();
  drawChart(series.gold);
  const subTabs = pane.querySelectorAll('.tl-sub-tab');
  for (const button of subTabs) {
    button.addEventListener('click', () => {
      for (const b of subTabs) b.classList.toggle('active', b === button);
      drawChart(series[button.dataset.tl]);
    });
  }
}

// Runs one tab's load: the loading box, the command, then the pane's markup or its fixed message.
async function loadTabPane(name, cmd, args, render, failure) {
  const current = matchLoadGuard();
  const pane = tabPane(name);
  pane.innerHTML = loadingBox('Loading...');
  let answer;
  try {
    answer = await invoke(cmd, args);
  } catch (e) {
    if (current()) pane.innerHTML = messageBox(failure);
    return;
  }
  if (current()) pane.innerHTML = render(Array.isArray(answer) ? answer : []);
}

function damageShares(entry) {
  const total = Number(entry.totalDamage) || 0;
  if (total === 0) return [0, 0, 0];
  const physical = Math.round((100 * (Number(entry.physicalDamage) || 0)) / total);
  const magic = Math.round((100 * (Number(entry.magicDamage) || 0)) / total);
  return [physical, magic, Math.max(0, 100 - physical - magic)];
}

function loadDamageBreakdown(matchId, platform) {
  return loadTabPane('damage', 'get_damage_breakdown', { matchId, platform }, (entries) => {
    const rows = entries.map((e) => {
      const [physical, magic, trueShare] = damageShares(e);
      const seg = (cls, width, label, value) => `<div class="dmg-bar-seg ${cls}" style="width: ${width}%" title="${label}: ${escapeHTML(formatNumber(Number(value) || 0))}"></div>`;
      return `<div class="dmg-entry">
        ${champImg('dmg-icon', e.championName)}
        <span class="dmg-name">${escapeHTML(e.championName)}</span>
        <div class="dmg-bar-stack">${seg('dmg-phys', physical, 'Physical', e.physicalDamage)}${seg('dmg-magic', magic, 'Magic', e.magicDamage)}${seg('dmg-true', trueShare, 'True', e.trueDamage)}</div>
        <span class="dmg-total">${escapeHTML(formatNumber(Number(e.totalDamage) || 0))}</span>
      </div>`;
    }).join('');
    return `<div class="dmg-grid">${rows}</div>
      <div class="dmg-legend"><span class="dmg-leg dmg-phys-leg">Physical</span><span class="dmg-leg dmg-magic-leg">Magic</span><span class="dmg-leg dmg-true-leg">True</span></div>`;
  }, 'Damage data not available.');
}

function diffStr(value) {
  return value > 0 ? `+${value}` : String(value);
}

function diffClass(value) {
  if (value > 0) return 'diff-pos';
  if (value < 0) return 'diff-neg';
  return 'diff-neutral';
}

const EARLY_GAME_FIELDS = ['goldDiffAt10', 'goldDiffAt15', 'csDiffAt10', 'csDiffAt15', 'xpDiffAt10', 'xpDiffAt15'];

function loadEarlyGame(matchId, platform) {
  return loadTabPane('early-game', 'get_early_game_analysis', { matchId, platform }, (entries) => {
    const header = ['Champion', 'Gold @10', 'Gold @15', 'CS @10', 'CS @15', 'XP @10', 'XP @15'].map((c) => `<span>${c}</span>`).join('');
    const rows = entries.map((e) => `<div class="eg-row">
        <span class="eg-champ">${champImg('eg-icon', e.championName)}${escapeHTML(e.championName)}</span>
        ${EARLY_GAME_FIELDS.map((f) => {
          const v = Number(e[f]) || 0;
          return `<span class="${diffClass(v)}">${escapeHTML(diffStr(v))}</span>`;
        }).join('')}
      </div>`).join('');
    return `<div class="eg-table"><div class="eg-header">${header}</div>${rows}</div>`;
  }, 'Early game data not available.');
}

function loadVisionAnalysis(matchId, platform) {
  return loadTabPane('vision', 'get_vision_analysis', { matchId, platform }, (entries) => {
    const rows = entries.map((e) => {
      const rating = Object.prototype.hasOwnProperty.call(VISION_RATING_CLASSES, e.visionRating) ? VISION_RATING_CLASSES[e.visionRating] : 'vis-low';
      return `<div class="vision-entry">
        ${champImg('vis-icon', e.championName)}
        <span class="vis-name">${escapeHTML(e.championName)}</span>
        <span class="vis-score">${escapeHTML(e.visionScore)}</span>
        <span class="vis-wards">${escapeHTML(e.wardsPlaced)} placed</span>
        <span class="vis-killed">${escapeHTML(e.wardsKilled)} killed</span>
        <span class="vis-ctrl">${escapeHTML(e.controlWardsPurchased)} CW</span>
        <span class="vis-pm">${escapeHTML((Number(e.visionScorePerMinute) || 0).toFixed(1))}/min</span>
        <span class="vis-rating ${rating}">${escapeHTML(e.visionRating)}</span>
      </div>`;
    }).join('');
    return `<div class="vision-grid">${rows}</div>`;
  }, 'Vision data not available.');
}

// Appends one Overview section when its answer has entries; nothing on a failure.
async function loadOverviewSection(cmd, matchId, platform, build) {
  const current = matchLoadGuard();
  let entries;
  try {
    entries = await invoke(cmd, { matchId, platform });
  } catch (e) {
    return;
  }
  if (!current() || !Array.isArray(entries) || entries.length === 0) return;
  const section = document.createElement('div');
  section.innerHTML = build(entries);
  tabPane('overview').append(section.firstElementChild);
}

function soChamp(name) {
  return `<div class="so-champ">${champImg('so-icon', name)}<span class="so-name">${escapeHTML(name)}</span></div>`;
}

function skillKeyClass(letter) {
  if (letter === 'Q') return 'q-key';
  if (letter === 'W') return 'w-key';
  if (letter === 'E') return 'e-key';
  return 'r-key';
}

function loadSkillOrder(matchId, platform) {
  return loadOverviewSection('get_skill_order_analysis', matchId, platform, (entries) => `<div class="skill-order-section">
      <h4 class="section-title">SKILL ORDER</h4>
      <div class="skill-order-grid">${entries.map((e) => `<div class="skill-order-entry">${soChamp(e.championName)}<div class="so-order">${
        (Array.isArray(e.skillOrder) ? e.skillOrder : []).map((k) => `<span class="so-key ${skillKeyClass(k)}">${escapeHTML(k)}</span>`).join('')
      }</div></div>`).join('')}</div>
    </div>`);
}

function loadBuildPathAnalysis(matchId, platform) {
  return loadOverviewSection('get_build_path_analysis', matchId, platform, (entries) => `<div class="build-path-section">
      <h4 class="section-title">BUILD PATHS</h4>
      <div class="skill-order-grid">${entries.map((e) => `<div class="skill-order-entry">${soChamp(e.championName)}<div class="so-order">${
        (Array.isArray(e.finalItems) ? e.finalItems : []).slice(0, 6).filter((id) => Number(id) > 0)
          .map((id) => `<img class="build-item-icon" src="${escapeHTML(ddragonImg('item', id))}" alt="">`).join('')
      }</div></div>`).join('')}</div>
    </div>`);
}

async function loadGameNote(matchId) {
  const current = matchLoadGuard();
  const field = document.getElementById('md-game-note');
  let notes;
  try {
    notes = await invoke('get_game_notes', {});
  } catch (e) {
    return;
  }
  if (!current() || !field) return;
  const note = (Array.isArray(notes) ? notes : []).find((n) => n && n.matchId === matchId);
  field.value = note ? String(note.note ?? '') : '';
}

async function saveGameNote() {
  if (!state.currentMatchDetail) return;
  const field = document.getElementById('md-game-note');
  try {
    await invoke('save_game_note', { matchId: shownMatchId(), note: field ? field.value : '' });
    showToast('Note saved');
  } catch (e) {
    showToast('Failed to save note');
  }
}

// The file name of an export: the match id with every character outside letters, digits, "_" and "-" made "_".
function exportFileName(matchId, format) {
  return `${String(matchId ?? '').replace(/[^A-Za-z0-9_-]/gu, '_')}.${format}`;
}

async function exportMatchData(format) {
  if (!state.currentMatchDetail) return;
  const matchId = shownMatchId();
  let text;
  try {
    text = await invoke('export_match_data', { matchId, platform: state.platform, format });
  } catch (e) {
    showToast('Export failed');
    return;
  }
  const file = new Blob([String(text ?? '')], { type: format === 'json' ? 'application/json' : 'text/csv' });
  const url = URL.createObjectURL(file);
  const link = document.createElement('a');
  link.href = url;
  link.download = exportFileName(matchId, format);
  link.classList.add('hidden');
  document.body.append(link);
  link.click();
  link.remove();
  URL.revokeObjectURL(url);
  showToast(`Exported as ${format.toUpperCase()}`);
}
