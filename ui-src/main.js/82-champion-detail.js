// The champion detail page, and the rune map it shares with the champ-select build panel.

const RUNE_TREE_NAMES = { 8000: 'Precision', 8100: 'Domination', 8200: 'Sorcery', 8300: 'Inspiration', 8400: 'Resolve' };

const SPELL_IMAGES = {
  Flash: 'SummonerFlash', Teleport: 'SummonerTeleport', Ignite: 'SummonerDot', Exhaust: 'SummonerExhaust',
  Heal: 'SummonerHeal', Barrier: 'SummonerBarrier', Cleanse: 'SummonerBoost', Ghost: 'SummonerHaste',
  Smite: 'SummonerSmite', Clarity: 'SummonerMana', Mark: 'SummonerSnowball',
};

const CD_SKILL_ROWS = [['Q', 'cd-cell-q'], ['W', 'cd-cell-w'], ['E', 'cd-cell-e'], ['R', 'cd-cell-r']];
const DETAIL_SEPARATOR = ' \u00b7 ';

function spellImageName(name) {
  if (!name) return 'SummonerFlash';
  return Object.prototype.hasOwnProperty.call(SPELL_IMAGES, name) ? SPELL_IMAGES[name] : `Summoner${name}`;
}

// The badge class of one part of a max order: Q, W and E their own, anything else R's.
function skillKeyClass(part) {
  if (part === 'Q') return 'q-key';
  if (part === 'W') return 'w-key';
  if (part === 'E') return 'e-key';
  return 'r-key';
}

function listOf(value) {
  return Array.isArray(value) ? value : [];
}

function runeEntry(id) {
  const map = state.runeMap || {};
  return Object.prototype.hasOwnProperty.call(map, String(id)) ? map[String(id)] : null;
}

// Loads the rune map once per run; a failure leaves an empty map that is never asked for again.
async function ensureRuneMap() {
  if (state.runeMap) return;
  try {
    const groups = await invoke('get_all_runes', {});
    const map = {};
    for (const group of listOf(groups)) {
      const slots = group && group.slots && typeof group.slots === 'object' ? group.slots : {};
      for (const list of Object.values(slots)) {
        for (const entry of listOf(list)) {
          if (entry && entry.id !== undefined && entry.id !== null) map[String(entry.id)] = { name: entry.name, iconUrl: entry.iconUrl };
        }
      }
    }
    state.runeMap = map;
  } catch (err) {
    console.warn('Failed to load rune data:', err);
    state.runeMap = {};
  }
}

function cdSection(id) {
  return document.getElementById(id);
}

const CD_SECTIONS = ['cd-tab-overview', 'cd-tab-spells', 'cd-tab-builds', 'cd-tab-runes', 'cd-tab-counters', 'cd-tab-abilities'];

async function openChampionDetail(championId, role) {
  showPage('champion-detail');
  dom.cdHeader.innerHTML = '<div class="tl-loading">Loading champion data...</div>';
  for (const id of CD_SECTIONS) cdSection(id).innerHTML = '';
  try {
    const [detail] = await Promise.all([
      invoke('get_champion_detail', { championId: parseInt(championId, 10), role: role || null }),
      ensureRuneMap(),
    ]);
    state.currentChampionDetail = detail;
    renderChampionDetail();
  } catch (err) {
    dom.cdHeader.innerHTML = `<div class="tl-empty">Failed to load champion detail: ${escapeHTML(errorText(err, 'Unknown error'))}</div>`;
  }
}

function renderChampionDetail() {
  renderChampDetailHeader();
  renderChampDetailOverview();
  renderChampDetailSpells();
  renderChampDetailBuilds();
  renderChampDetailRunes();
  renderChampDetailCounters();
  renderChampDetailAbilities();
  for (const img of dom.cdContent.querySelectorAll('img')) img.addEventListener('error', () => img.classList.add('hidden'));
  for (const img of dom.cdHeader.querySelectorAll('img')) img.addEventListener('error', () => img.classList.add('hidden'));
}

function statCard(label, value) {
  return `<div class="cd-stat-card"><span class="cd-stat-label">${escapeHTML(label)}</span><span class="cd-stat-value">${escapeHTML(value)}</span></div>`;
}

function sectionCard(title, body) {
  return `<div class="cd-overview-section"><h3 class="cd-section-title">${escapeHTML(title)}</h3>${body}</div>`;
}

// A rate part of a stats line: the percentage and the suffix, empty when the rate is absent.
function ratePart(rate, suffix) {
  return rate === null || rate === undefined ? '' : `${(Number(rate) * 100).toFixed(1)}%${suffix}`;
}

function renderChampDetailHeader() {
  const detail = state.currentChampionDetail;
  if (!detail) return;
  const champion = detail.champion || {};
  const stats = detail.stats || {};
  const key = champion.championKey || champion.name;
  dom.cdHeader.innerHTML = `
    <div class="cd-header-left">
      <img class="cd-champ-icon" src="${key ? escapeHTML(ddragonImg('champion', key)) : ''}" alt="">
      <div class="cd-header-info">
        <h2 class="cd-champ-name">${escapeHTML(champion.name)}</h2>
        <span class="cd-champ-title">${escapeHTML(champion.title)}</span>
      </div>
    </div>
    <div class="cd-header-right">
      ${tierBadgeHtml(stats.tier, 'cd-tier-badge')}
      <div class="cd-header-stats">
        ${statCard('WIN RATE', ratePercent(stats.winRate))}${statCard('PICK RATE', ratePercent(stats.pickRate))}${statCard('BAN RATE', ratePercent(stats.banRate))}${statCard('ROLE', String(stats.role || '').toUpperCase())}
      </div>
    </div>`;
}

function renderChampDetailOverview() {
  const detail = state.currentChampionDetail;
  if (!detail) return;
  const stats = detail.stats || {};
  const kda = stats.avgKda === null || stats.avgKda === undefined ? '-' : Number(stats.avgKda).toFixed(2);
  let change = '-';
  if (stats.winRateChange !== null && stats.winRateChange !== undefined) {
    const d = Number(stats.winRateChange) * 100;
    change = `${d > 0 ? '+' : ''}${d.toFixed(1)}%`;
  }
  cdSection('cd-tab-overview').innerHTML = sectionCard('PERFORMANCE', `<div class="cd-stat-row">${statCard('KDA', kda)}${statCard('MATCHES', formatNumber(stats.matches || 0))}${statCard('WIN RATE', ratePercent(stats.winRate))}${statCard('WR CHANGE', change)}</div>`);
}

function renderChampDetailSpells() {
  const detail = state.currentChampionDetail;
  if (!detail) return;
  const spells = listOf(detail.spells);
  if (spells.length === 0) {
    cdSection('cd-tab-spells').innerHTML = '';
    return;
  }
  const icon = (name) => `<img class="cd-spell-icon" src="${escapeHTML(ddragonImg('spell', spellImageName(name)))}" alt="${escapeHTML(name || '')}">`;
  const entries = spells.map((s) => `<div class="cd-spell-entry">
      <div class="cd-spell-pair">${icon(s.spell1)}${icon(s.spell2)}</div>
      <span class="cd-spell-rate">${escapeHTML(formatNumber(s.games || 0))} games</span>
      <span class="cd-spell-wr">${ratePart(s.winRate, ' WR')}</span>
    </div>`).join('');
  cdSection('cd-tab-spells').innerHTML = sectionCard('SUMMONER SPELLS', `<div class="cd-spells-list">${entries}</div>`);
}

function renderChampDetailBuilds() {
  const detail = state.currentChampionDetail;
  if (!detail) return;
  const builds = listOf(detail.builds);
  if (builds.length === 0) {
    cdSection('cd-tab-builds').innerHTML = '';
    return;
  }
  const row = (label, items) => {
    const ids = listOf(items).filter((id) => id !== 0);
    if (ids.length === 0) return '';
    const icons = ids.map((id) => `<img class="cd-item-icon" src="${escapeHTML(ddragonImg('item', id))}" alt="">`).join('');
    return `<div class="cd-build-section"><span class="cd-build-section-label">${label}</span><div class="cd-build-items">${icons}</div></div>`;
  };
  const cards = builds.map((b, i) => `<div class="cd-build-card">
      <div class="cd-build-header">
        <span class="cd-build-label">${b.buildName ? escapeHTML(b.buildName) : `Build ${i + 1}`}</span>
        <span class="cd-build-stats">${ratePart(b.winRate, ' WR')}${DETAIL_SEPARATOR}${escapeHTML(formatNumber(b.games || 0))} games</span>
      </div>
      ${row('Starting', b.startingItems)}${row('Core', b.coreItems)}${row('Boots', b.boots)}${row('Situational', b.situationalItems)}
    </div>`).join('');
  cdSection('cd-tab-builds').innerHTML = sectionCard('BUILDS', cards);
}

function runeSlotHtml(runeId) {
  const rune = runeEntry(runeId);
  const icon = rune && rune.iconUrl
    ? `<img class="cd-rune-icon" src="${escapeHTML(rune.iconUrl)}" alt="${escapeHTML(rune.name || '')}">` : '';
  const name = rune && rune.name ? rune.name : `Rune ${runeId}`;
  return `<div class="cd-rune-slot">${icon}<span class="cd-rune-name">${escapeHTML(name)}</span></div>`;
}

function treeName(id) {
  return Object.prototype.hasOwnProperty.call(RUNE_TREE_NAMES, id) ? RUNE_TREE_NAMES[id] : `Tree ${id}`;
}

function renderChampDetailRunes() {
  const detail = state.currentChampionDetail;
  if (!detail) return;
  const pages = listOf(detail.runes);
  if (pages.length === 0) {
    cdSection('cd-tab-runes').innerHTML = '';
    return;
  }
  const html = pages.map((p, i) => {
    const keystone = p.keystoneId ? runeEntry(p.keystoneId) : null;
    const label = keystone && keystone.name ? keystone.name : `Rune Page ${i + 1}`;
    const tree = (id, runes) => `<div class="cd-rune-tree"><span class="cd-rune-tree-name">${escapeHTML(treeName(id))}</span>${listOf(runes).map(runeSlotHtml).join('')}</div>`;
    const shards = listOf(p.statShards);
    const shardHtml = shards.length === 0 ? '' : `<div class="cd-rune-shards">${shards.map((id) => {
      const shard = runeEntry(id);
      if (!shard) return `<span class="cd-shard">${escapeHTML(id)}</span>`;
      const icon = shard.iconUrl ? `<img class="cd-rune-icon cd-shard-icon" src="${escapeHTML(shard.iconUrl)}" alt="${escapeHTML(shard.name || '')}">` : '';
      return `<div class="cd-rune-slot">${icon}<span class="cd-rune-name">${escapeHTML(shard.name || `Rune ${id}`)}</span></div>`;
    }).join('')}</div>`;
    return `<div class="cd-rune-page">
      <div class="cd-rune-header">
        <span class="cd-build-label">${escapeHTML(label)}</span>
        <span class="cd-build-stats">${ratePart(p.winRate, ' WR')}${DETAIL_SEPARATOR}${ratePart(p.pickRate, ' Pick')}${DETAIL_SEPARATOR}${escapeHTML(formatNumber(p.games || 0))} games</span>
      </div>
      <div class="cd-rune-trees">${tree(p.primaryTree, p.primaryRunes)}${tree(p.secondaryTree, p.secondaryRunes)}</div>
      ${shardHtml}
    </div>`;
  }).join('');
  cdSection('cd-tab-runes').innerHTML = sectionCard('RUNES', html);
}

function counterColumn(title, list, barClass) {
  const rows = listOf(list).slice(0, 10).map((c) => {
    const key = c.championKey || c.name;
    const width = Math.min(Number(c.winRate || 0) * 100, 100);
    return `<div class="cd-counter-row">
        <img class="tl-champ-icon" src="${key ? escapeHTML(ddragonImg('champion', key)) : ''}" alt="">
        <span class="cd-counter-name">${escapeHTML(c.name)}</span>
        <div class="cd-counter-bar-track"><div class="cd-counter-bar-fill ${barClass}" style="width: ${width}%"></div></div>
        <span class="cd-counter-wr">${ratePercent(c.winRate)}</span>
      </div>`;
  }).join('');
  return `<div class="cd-counter-col"><h3 class="cd-section-title">${title}</h3>${rows}</div>`;
}

function renderChampDetailCounters() {
  const detail = state.currentChampionDetail;
  if (!detail) return;
  const counters = listOf(detail.counters);
  const strong = listOf(detail.strongCounters);
  if (counters.length === 0 && strong.length === 0) {
    cdSection('cd-tab-counters').innerHTML = '';
    return;
  }
  cdSection('cd-tab-counters').innerHTML = sectionCard('MATCHUPS', `<div class="cd-counters-grid">${counterColumn('STRONG AGAINST', strong, 'cd-bar-win')}${counterColumn('WEAK AGAINST', counters, 'cd-bar-loss')}</div>`);
}

// The max order's badges: each part split at ">" and trimmed.
function maxOrderParts(maxOrder) {
  return String(maxOrder).split('>').map((p) => p.trim());
}

function renderChampDetailAbilities() {
  const detail = state.currentChampionDetail;
  if (!detail) return;
  const orders = listOf(detail.skillOrders);
  if (orders.length === 0) {
    cdSection('cd-tab-abilities').innerHTML = '';
    return;
  }
  const levels = Array.from({ length: 18 }, (_, i) => i);
  const html = orders.map((o, i) => {
    const max = o.maxOrder
      ? `<div class="cd-skill-max">Max: ${maxOrderParts(o.maxOrder).map((p) => `<span class="so-key ${skillKeyClass(p)}">${escapeHTML(p)}</span>`).join('')}</div>` : '';
    const order = listOf(o.skillOrder);
    const chart = order.length === 0 ? '' : `<div class="cd-skill-chart">
        <div class="cd-skill-chart-header">${levels.map((n) => `<span class="cd-skill-lv">${n + 1}</span>`).join('')}</div>
        ${CD_SKILL_ROWS.map(([k, cls]) => `<div class="cd-skill-chart-row"><span class="cd-skill-key">${k}</span>${levels.map((n) => `<span class="cd-skill-cell${order[n] === k ? ` ${cls} cd-cell-active` : ''}"></span>`).join('')}</div>`).join('')}
      </div>`;
    return `<div class="cd-skill-order-entry">
      <span class="cd-skill-label">${i === 0 ? 'Most Popular' : `Alternative ${i}`}</span>
      <span class="cd-build-stats">${escapeHTML(formatNumber(o.games || 0))} games${DETAIL_SEPARATOR}${ratePart(o.winRate, ' WR')}</span>
      ${max}${chart}
    </div>`;
  }).join('');
  cdSection('cd-tab-abilities').innerHTML = sectionCard('SKILL ORDER', html);
}
