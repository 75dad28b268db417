// The champ-select page: both teams, the ARAM bench, recommendations and the build panel with its imports.

const ARAM_QUEUES = [450, 2400, 2401, 2403, 2405];
const POSITION_ROLES = { TOP: 'top', JUNGLE: 'jungle', MIDDLE: 'mid', BOTTOM: 'adc', UTILITY: 'support' };
const CS_SKILL_KEYS = ['Q', 'W', 'E', 'R'];

// False once a load found no session; a build answer that arrives then is dropped.
let champSelectSessionShown = false;

function positionRole(position) {
  return Object.prototype.hasOwnProperty.call(POSITION_ROLES, position) ? POSITION_ROLES[position] : null;
}

function champKey(champNames, id) {
  const key = champNames && Object.prototype.hasOwnProperty.call(champNames, String(id)) ? champNames[String(id)] : undefined;
  return key === undefined || key === null ? null : String(key);
}

// Champion pictures keep their place: a failed one has its source cleared.
function clearBrokenSources(root, selector) {
  for (const img of root.querySelectorAll(selector)) {
    img.addEventListener('error', () => {
      if (img.getAttribute('src')) img.setAttribute('src', '');
    });
  }
}

async function loadChampSelect() {
  const phase = document.getElementById('cs-phase');
  const myTeam = document.getElementById('cs-my-team');
  const theirTeam = document.getElementById('cs-their-team');
  const bench = document.getElementById('cs-bench');
  const recs = document.getElementById('cs-recommendations');
  const panel = document.getElementById('cs-build-panel');
  let session;
  let champNames;
  let queueId;
  let local;
  let localId = 0;
  try {
    [session, champNames, queueId] = await Promise.all([
      invoke('get_champ_select_session', {}),
      invoke('get_champion_names_map', {}),
      invoke('get_current_queue_id', {}),
    ]);
    if (!session) {
      phase.textContent = 'Not in champ select';
      myTeam.innerHTML = '<div class="ta-empty">No active champion select session.</div>';
      theirTeam.innerHTML = '';
      recs.classList.add('hidden');
      panel.classList.add('hidden');
      bench.classList.add('hidden');
      state.champSelectBuildChampId = 0;
      champSelectSessionShown = false;
      return;
    }
    champSelectSessionShown = true;
    champNames = champNames && typeof champNames === 'object' ? champNames : {};
    phase.textContent = session.timer && session.timer.phase ? String(session.timer.phase) : '';
    const mine = listOf(session.myTeam);
    renderChampSelectTeam('cs-my-team', mine, champNames);
    renderChampSelectTeam('cs-their-team', listOf(session.theirTeam), champNames);
    const aram = ARAM_QUEUES.includes(Number(queueId));
    const benchList = listOf(session.benchChampions);
    renderBenchChampions(aram ? benchList : [], champNames);
    local = mine.find((m) => m && m.cellId === session.localPlayerCellId);
    const position = local && local.assignedPosition ? String(local.assignedPosition) : '';
    if (state.playerData) {
      const allies = mine.map((m) => (m && m.championId) || 0).filter((id) => id > 0);
      const available = aram ? [...allies, ...benchList.map((b) => (b && b.championId) || 0).filter((id) => id > 0)] : null;
      const account = state.playerData.account || {};
      loadChampRecommendations(account.puuid, state.platform, allies, position, available);
    }
    localId = local && local.championId > 0 ? local.championId : 0;
  } catch (err) {
    myTeam.innerHTML = '<div class="ta-empty">Champion select not available.</div>';
    return;
  }

  if (localId === 0) {
    state.champSelectBuildChampId = 0;
    panel.classList.add('hidden');
    return;
  }
  if (localId === state.champSelectBuildChampId) return;
  state.champSelectBuildChampId = localId;
  // Only an answer for the pick still shown is drawn, so an import never writes another champion's build.
  const stillWanted = () => champSelectSessionShown && state.champSelectBuildChampId === localId;
  try {
    await ensureRuneMap();
    const role = positionRole(local.assignedPosition);
    const detail = await invoke('get_champion_detail', { championId: localId, role });
    if (stillWanted()) renderChampSelectBuild(detail, champNames, localId);
  } catch (err) {
    if (stillWanted()) panel.classList.add('hidden');
  }
}

function renderChampSelectTeam(containerId, team, champNames) {
  const container = document.getElementById(containerId);
  if (!container) return;
  container.innerHTML = listOf(team).map((m) => {
    const member = m || {};
    let id = 0;
    if (member.championId) id = member.championId;
    else if (member.championPickIntent) id = member.championPickIntent;
    const key = id > 0 ? champKey(champNames, id) : null;
    const icon = key
      ? `<img class="cs-pick-icon" src="${escapeHTML(ddragonImg('champion', key))}" alt="">`
      : '<span class="cs-pick-icon-placeholder">?</span>';
    const position = member.assignedPosition ? `<span class="cs-pick-position">${escapeHTML(member.assignedPosition)}</span>` : '';
    return `<div class="cs-pick">${icon}<span class="cs-pick-name">${key ? escapeHTML(key) : '...'}</span>${position}</div>`;
  }).join('');
  clearBrokenSources(container, 'img.cs-pick-icon');
}

function renderBenchChampions(benchChampions, champNames) {
  const bench = document.getElementById('cs-bench');
  if (!bench) return;
  const list = listOf(benchChampions);
  if (list.length === 0) {
    bench.classList.add('hidden');
    return;
  }
  const chips = list.map((b) => champKey(champNames, b && b.championId)).filter((key) => key !== null)
    .map((key) => `<div class="cs-bench-champ"><img class="cs-bench-icon" src="${escapeHTML(ddragonImg('champion', key))}" alt=""><span class="cs-bench-name">${escapeHTML(key)}</span></div>`)
    .join('');
  bench.innerHTML = `<div class="cs-bench-label">AVAILABLE CHAMPIONS</div><div class="cs-bench-grid">${chips}</div>`;
  bench.classList.remove('hidden');
  clearBrokenSources(bench, 'img.cs-bench-icon');
}

async function loadChampRecommendations(puuid, platform, teamChampionIds, position, availableChampIds) {
  const section = document.getElementById('cs-recommendations');
  const list = document.getElementById('cs-rec-list');
  try {
    let recs = listOf(await invoke('get_champion_recommendations', { puuid, platform, teamChampionIds, position }));
    if (availableChampIds) recs = recs.filter((r) => r && availableChampIds.includes(r.championId));
    if (recs.length === 0) {
      section.classList.add('hidden');
      return;
    }
    section.classList.remove('hidden');
    list.innerHTML = recs.slice(0, 8).map((r) => `<div class="cs-rec-card">
        <img class="cs-rec-icon" src="${escapeHTML(ddragonImg('champion', r.championName))}" alt="">
        <div class="cs-rec-info">
          <span class="cs-rec-name">${escapeHTML(r.championName)}</span>
          <span class="cs-rec-wr">${escapeHTML(Math.round(Number(r.winRate) * 100))}% WR (${escapeHTML(r.games)}G)</span>
          <span class="cs-rec-reason">${escapeHTML(r.reason)}</span>
        </div>
      </div>`).join('');
    clearBrokenSources(list, 'img.cs-rec-icon');
  } catch (err) {
    section.classList.add('hidden');
  }
}

async function loadEndOfGameStats() {
  try {
    const stats = await invoke('get_end_of_game_stats', {});
    if (stats !== null && stats !== undefined) showToast('End of game stats received');
  } catch (err) {
    // Nothing is shown.
  }
}

// The panel's rune-tree labels: unknown trees have none.
function csTreeLabel(id) {
  return Object.prototype.hasOwnProperty.call(RUNE_TREE_NAMES, id) ? RUNE_TREE_NAMES[id] : '';
}

function buildRunePage(rune, championName) {
  return {
    name: `Tavrix: ${championName}`,
    primaryStyleId: rune.primaryTree,
    subStyleId: rune.secondaryTree,
    selectedPerkIds: [...listOf(rune.primaryRunes), ...listOf(rune.secondaryRunes), ...listOf(rune.statShards)],
    current: true,
  };
}

function buildItemSet(build, championName, championId) {
  const blocks = [['Starting Items', build.startingItems], ['Core Build', build.coreItems], ['Boots', build.boots],
    ['Situational', build.situationalItems]]
    .filter(([, items]) => listOf(items).length > 0)
    .map(([type, items]) => ({ type, items: listOf(items).filter((id) => id !== 0).map((id) => ({ id: String(id), count: 1 })) }));
  return {
    title: `Tavrix: ${championName}`, type: 'custom', map: 'any', mode: 'any', blocks,
    associatedChampions: [championId], associatedMaps: [], priority: false, sortrank: 0,
  };
}

function csImg(cls, src, alt, title) {
  const t = title === undefined ? '' : ` title="${escapeHTML(title)}"`;
  return `<img class="${cls}" src="${escapeHTML(src)}" alt="${escapeHTML(alt)}"${t}>`;
}

function csStatsRow(entry) {
  if (entry.winRate === null || entry.winRate === undefined) return '';
  return `<span class="cs-build-stats-row">${(Number(entry.winRate) * 100).toFixed(1)}% WR \u00b7 ${escapeHTML(formatNumber(entry.games || 0))} games</span>`;
}

function csRunesSection(rune) {
  const icon = (id, cls, tooltip) => {
    const r = runeEntry(id);
    if (!r || !r.iconUrl) return '';
    return csImg(cls, r.iconUrl, r.name || '', tooltip === undefined ? (r.name || '') : tooltip);
  };
  const primary = listOf(rune.primaryRunes).map((id, i) => icon(id, i === 0 ? 'cs-build-rune-keystone' : 'cs-build-rune-icon')).join('');
  const secondary = listOf(rune.secondaryRunes).map((id) => icon(id, 'cs-build-rune-icon')).join('');
  const shards = listOf(rune.statShards);
  const shardIcons = shards.length === 0 ? '' : `<span class="cs-build-rune-divider"></span>${shards.map((id) => {
    const r = runeEntry(id);
    return icon(id, 'cs-build-rune-icon', r && r.name ? r.name : `Shard ${id}`);
  }).join('')}`;
  return `<div class="cs-build-section">
      <span class="cs-build-section-title">RUNES</span>${csStatsRow(rune)}
      <div class="cs-build-section-row">
        <span class="cs-build-rune-tree-label">${escapeHTML(csTreeLabel(rune.primaryTree))}</span>${primary}
        <span class="cs-build-rune-divider"></span>
        <span class="cs-build-rune-tree-label">${escapeHTML(csTreeLabel(rune.secondaryTree))}</span>${secondary}${shardIcons}
      </div>
      <div class="cs-build-actions"><button id="cs-import-runes" class="cs-build-import-btn">IMPORT RUNES</button></div>
    </div>`;
}

// The item ids of a list that name an item (0 is an empty slot).
function csItemIds(items) {
  return listOf(items).filter((id) => id !== 0);
}

function csItemGroup(items) {
  return `<span class="cs-build-item-group">${csItemIds(items)
    .map((id) => csImg('cs-build-item-icon', ddragonImg('item', id), '')).join('')}</span>`;
}

// Start, Core and Boots in one row, each only when it names an item, with an arrow between two of them.
function csItemsSection(build) {
  const parts = [['Start', build.startingItems], ['Core', build.coreItems], ['Boots', build.boots]]
    .filter(([, items]) => csItemIds(items).length)
    .map(([label, items]) => `<span class="cs-build-item-label">${label}</span>${csItemGroup(items)}`);
  const situational = csItemIds(build.situationalItems).length
    ? `<div class="cs-build-section-row"><span class="cs-build-item-label">Situational</span>${csItemGroup(build.situationalItems)}</div>` : '';
  return `<div class="cs-build-section">
      <span class="cs-build-section-title">ITEMS</span>${csStatsRow(build)}
      <div class="cs-build-section-row">${parts.join('<span class="cs-build-item-arrow">\u2192</span>')}</div>${situational}
      <div class="cs-build-actions"><button id="cs-import-items" class="cs-build-import-btn">IMPORT ITEMS</button></div>
    </div>`;
}

function csSkillSection(order) {
  let max = '';
  if (order.maxOrder) {
    const badges = maxOrderParts(order.maxOrder).map((p) => `<span class="so-key ${skillKeyClass(p)}">${escapeHTML(p)}</span>`);
    max = `<div class="cs-build-skill-max"><span>Max:</span>${badges.join('<span>&gt;</span>')}</div>`;
  }
  const levels = listOf(order.skillOrder);
  let grid = '';
  if (levels.length) {
    const n18 = Array.from({ length: 18 }, (_, i) => i);
    grid = `<div class="cs-build-skill-grid">
        <div class="cs-build-skill-header">${n18.map((i) => `<span>${i + 1}</span>`).join('')}</div>
        ${CS_SKILL_KEYS.map((k) => `<div class="cs-build-skill-row"><span class="cs-build-skill-key">${k}</span>${n18.map((i) => `<span class="cs-build-skill-cell${levels[i] === k ? ` cs-cell-active-${k.toLowerCase()}` : ''}"></span>`).join('')}</div>`).join('')}
      </div>`;
  }
  return `<div class="cs-build-section"><span class="cs-build-section-title">SKILL ORDER</span>${max}${grid}</div>`;
}

function csCountersSection(counters) {
  const hard = listOf(counters).filter((c) => c && c.winRate !== null && c.winRate !== undefined && Number(c.winRate) < 0.5)
    .sort((a, b) => Number(a.winRate) - Number(b.winRate)).slice(0, 5);
  if (hard.length === 0) return '';
  return `<div class="cs-build-section"><span class="cs-build-section-title">HARD COUNTERS</span>${hard.map((c) => `<div class="cs-build-counter-row">
      ${csImg('cs-build-counter-icon', ddragonImg('champion', c.championKey || c.name), '')}
      <span class="cs-build-counter-name">${escapeHTML(c.name)}</span>
      <span class="cs-build-counter-wr">${(Number(c.winRate) * 100).toFixed(1)}% WR</span>
    </div>`).join('')}</div>`;
}

function renderChampSelectBuild(detail, champNames, championId) {
  const panel = document.getElementById('cs-build-panel');
  if (!panel) return;
  if (!detail || typeof detail !== 'object') {
    panel.classList.add('hidden');
    return;
  }
  const champion = detail.champion || {};
  const stats = detail.stats || {};
  const championName = champion.name || champKey(champNames, championId) || '';
  const imageKey = champion.championKey || champion.name;
  const meta = [];
  if (stats.role) meta.push(`<span>${escapeHTML(String(stats.role).toUpperCase())}</span>`);
  if (stats.winRate !== null && stats.winRate !== undefined) meta.push(`<span>${(Number(stats.winRate) * 100).toFixed(1)}% WR</span>`);
  if (stats.pickRate !== null && stats.pickRate !== undefined) meta.push(`<span>${(Number(stats.pickRate) * 100).toFixed(1)}% Pick</span>`);
  const tier = stats.tier ? `<span class="cs-build-tier">${escapeHTML(stats.tier)}</span>` : '';
  const rune = listOf(detail.runes)[0];
  const spells = listOf(detail.spells)[0];
  const build = listOf(detail.builds)[0];
  const order = listOf(detail.skillOrders)[0];
  const spellHtml = spells ? `<div class="cs-build-section">
      <span class="cs-build-section-title">SUMMONER SPELLS</span>
      <div class="cs-build-section-row">
        ${csImg('cs-build-spell-icon', ddragonImg('spell', spellImageName(spells.spell1)), spells.spell1 || '')}${csImg('cs-build-spell-icon', ddragonImg('spell', spellImageName(spells.spell2)), spells.spell2 || '')}
        <span class="cs-build-spell-meta">${ratePart(spells.winRate, ' WR')} \u00b7 ${escapeHTML(formatNumber(spells.games || 0))} games</span>
      </div>
    </div>` : '';
  panel.innerHTML = `<div class="cs-build-header">
      <img src="${imageKey ? escapeHTML(ddragonImg('champion', imageKey)) : ''}" alt="">
      <div class="cs-build-header-info">
        <span class="cs-build-champ-name">${escapeHTML(championName)}</span>
        <span class="cs-build-champ-meta">${meta.join('')}</span>
      </div>${tier}
    </div>${rune ? csRunesSection(rune) : ''}${spellHtml}${build ? csItemsSection(build) : ''}${order ? csSkillSection(order) : ''}${csCountersSection(detail.counters)}`;
  for (const img of panel.querySelectorAll('img')) img.addEventListener('error', () => img.classList.add('hidden'));
  panel.classList.remove('hidden');

  const runesButton = document.getElementById('cs-import-runes');
  if (runesButton && rune) {
    runesButton.addEventListener('click', async () => {
      runesButton.disabled = true;
      await importRunePage(buildRunePage(rune, championName));
      runesButton.disabled = false;
    });
  }
  const itemsButton = document.getElementById('cs-import-items');
  if (itemsButton && build) {
    itemsButton.addEventListener('click', async () => {
      itemsButton.disabled = true;
      await importItemSet(buildItemSet(build, championName, championId));
      itemsButton.disabled = false;
    });
  }
}

async function importRunePage(page) {
  try {
    await invoke('import_rune_page', { page });
    showToast('Rune page imported');
  } catch (err) {
    showToast('Failed to import rune page');
  }
}

async function importItemSet(itemSet) {
  try {
    await invoke('import_item_set', { itemSet });
    showToast('Item set imported');
  } catch (err) {
    showToast('Failed to import item set');
  }
}
