// The tier list page: the backend's list for one role, searched, filtered and sorted in the page.

const TIER_ORDER = { OP: 0, 'S+': 1, S: 2, A: 3, B: 4, C: 5, D: 6 };

function tierRank(tier) {
  return Object.prototype.hasOwnProperty.call(TIER_ORDER, tier) ? TIER_ORDER[tier] : 99;
}

// The tier badge: "tl-tier-" and the tier with "+" as "plus"; an empty tier is a blank C badge.
function tierBadgeHtml(tier, extraClass) {
  const text = tier ? String(tier) : '';
  const suffix = text ? text.replace(/\+/g, 'plus') : 'C';
  const extra = extraClass ? ` ${extraClass}` : '';
  return `<span class="tl-tier tl-tier-${escapeHTML(suffix)}${extra}">${escapeHTML(text)}</span>`;
}

// A fraction as a percentage with one decimal, "-" when absent.
function ratePercent(rate) {
  return rate === null || rate === undefined ? '-' : `${(Number(rate) * 100).toFixed(1)}%`;
}

function wrChangeHtml(change) {
  const d = Number(change || 0) * 100;
  if (d > 0) return `<span class="tl-wr-positive">+${d.toFixed(1)}%</span>`;
  if (d < 0) return `<span class="tl-wr-negative">${d.toFixed(1)}%</span>`;
  return '0.0%';
}

// Text compared by character codes, without locale rules.
function compareCodes(a, b) {
  if (a < b) return -1;
  return a > b ? 1 : 0;
}

function tierListComparator(key, asc) {
  let cmp;
  if (key === 'tier') cmp = (a, b) => tierRank(a.tier) - tierRank(b.tier);
  else if (key === 'name') cmp = (a, b) => compareCodes(String(a.name || '').toLowerCase(), String(b.name || '').toLowerCase());
  else if (key === 'role') cmp = (a, b) => compareCodes(String(a.role || '').toLowerCase(), String(b.role || '').toLowerCase());
  else {
    const num = (e) => {
      const v = Number(e[key]);
      return e[key] === undefined || e[key] === null || Number.isNaN(v) ? 0 : v;
    };
    cmp = (a, b) => num(a) - num(b);
  }
  return asc ? cmp : (a, b) => cmp(b, a);
}

// A picture that hides itself when it cannot be loaded; attached after the markup is in place.
function hideBrokenImages(root, selector) {
  for (const img of root.querySelectorAll(selector)) img.addEventListener('error', () => img.classList.add('hidden'));
}

async function loadTierList() {
  dom.tlLoading.classList.remove('hidden');
  dom.tlEmpty.classList.add('hidden');
  dom.tlTableBody.innerHTML = '';
  const role = dom.tlRoleFilter.value || null;
  try {
    const list = await invoke('get_tier_list', { role });
    state.tierListData = Array.isArray(list) ? list : [];
    dom.tlLoading.classList.add('hidden');
    renderTierList();
  } catch (err) {
    dom.tlLoading.classList.add('hidden');
    dom.tlEmpty.textContent = `Failed to load tier list: ${errorText(err, 'Unknown error')}`;
    dom.tlEmpty.classList.remove('hidden');
  }
}

function tierListRowHtml(entry, position) {
  const id = entry.championId ? String(entry.championId) : '';
  const imageKey = entry.championKey || entry.name;
  const counters = Array.isArray(entry.counters) ? entry.counters.slice(0, 3) : [];
  const counterIcons = counters.filter((c) => c && (c.championKey || c.name)).map((c) => {
    const label = c.name || c.championKey;
    return `<img class="tl-counter-icon" src="${escapeHTML(ddragonImg('champion', c.championKey || c.name))}" alt="${escapeHTML(label)}" title="${escapeHTML(label)}">`;
  }).join('');
  return `<tr data-champion-id="${escapeHTML(id)}" data-role="${escapeHTML(entry.role || '')}">
      <td>${position}</td>
      <td>${escapeHTML(String(entry.role || '').toUpperCase())}</td>
      <td><div class="tl-champ-cell"><img class="tl-champ-icon" src="${imageKey ? escapeHTML(ddragonImg('champion', imageKey)) : ''}" alt="">${escapeHTML(entry.name)}</div></td>
      <td>${tierBadgeHtml(entry.tier)}</td>
      <td>${ratePercent(entry.winRate)}</td>
      <td>${wrChangeHtml(entry.winRateChange)}</td>
      <td>${ratePercent(entry.banRate)}</td>
      <td>${ratePercent(entry.pickRate)}</td>
      <td>${escapeHTML(formatNumber(entry.matches || 0))}</td>
      <td>${counters.length ? `<div class="tl-counter-icons">${counterIcons}</div>` : ''}</td>
    </tr>`;
}

function renderTierList() {
  const search = dom.tlSearch.value.toLowerCase().trim();
  const tier = dom.tlTierFilter.value;
  const kept = state.tierListData.filter((e) => e
    && (!search || String(e.name || '').toLowerCase().includes(search))
    && (!tier || e.tier === tier));
  kept.sort(tierListComparator(state.tierListSortKey, state.tierListSortAsc));
  if (kept.length === 0) {
    dom.tlTableBody.innerHTML = '';
    dom.tlEmpty.textContent = 'No champions found';
    dom.tlEmpty.classList.remove('hidden');
    return;
  }
  dom.tlEmpty.classList.add('hidden');
  dom.tlTableBody.innerHTML = kept.map((e, i) => tierListRowHtml(e, i + 1)).join('');
  hideBrokenImages(dom.tlTableBody, 'img');
}

function filterTierList() {
  renderTierList();
}

function initTierListSort() {
  for (const cell of $$('.tl-table th[data-sort]')) {
    cell.addEventListener('click', () => {
      const key = cell.dataset.sort;
      if (key === state.tierListSortKey) state.tierListSortAsc = !state.tierListSortAsc;
      else {
        state.tierListSortKey = key;
        state.tierListSortAsc = true;
      }
      for (const other of $$('.tl-table th')) other.classList.remove('tl-sort-asc', 'tl-sort-desc');
      cell.classList.add(state.tierListSortAsc ? 'tl-sort-asc' : 'tl-sort-desc');
      renderTierList();
    });
  }
}

function wireTierListPage() {
  dom.btnTierList.addEventListener('click', () => {
    showPage('tier-list');
    loadTierList();
  });
  dom.tlSearch.addEventListener('input', filterTierList);
  dom.tlTierFilter.addEventListener('change', filterTierList);
  dom.tlRoleFilter.addEventListener('change', loadTierList);
  dom.tlTableBody.addEventListener('click', (e) => {
    const row = e.target instanceof Element ? e.target.closest('[data-champion-id]') : null;
    if (!row || !row.dataset.championId) return;
    openChampionDetail(row.dataset.championId, row.dataset.role || '');
  });
  initTierListSort();
}
