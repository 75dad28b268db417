// Drop-down lists drawn by the page in its theme, in place of the system's menus (white with black text in every
// theme): a press on a select, or a key that opens one, shows its options next to it; a choice sets the select's
// value and fires its input and change events as the system's list does. While it is open the keys mark an option
// (arrows, Home, End, PageUp, PageDown, typed letters), which do not reach the select. Arrow keys on a closed
// select still step through its options. The select, which keeps the focus, names the list it controls and its
// marked option for assistive technology.
let selectList = null;

function closeSelectList() {
  if (!selectList) return;
  const { select, el, watch } = selectList;
  watch.disconnect();
  el.remove();
  select.setAttribute('aria-expanded', 'false');
  select.removeAttribute('aria-controls');
  select.removeAttribute('aria-activedescendant');
  selectList = null;
}

function markSelectOption(index) {
  if (!selectList) return;
  selectList.active = index;
  for (const item of selectList.el.children) item.classList.toggle('active', Number(item.dataset.index) === index);
  const item = selectList.el.children[index];
  if (item) {
    item.scrollIntoView({ block: 'nearest' });
    selectList.select.setAttribute('aria-activedescendant', item.id);
  }
}

// Below the select, or above it when there is more room there than below and the list does not fit below.
function placeSelectList() {
  if (!selectList) return;
  const { select, el } = selectList;
  const r = select.getBoundingClientRect();
  el.style.minWidth = `${r.width}px`;
  el.style.maxHeight = '';
  const natural = Math.min(el.scrollHeight + 2, parseFloat(getComputedStyle(el).maxHeight) || Infinity);
  const below = innerHeight - r.bottom - 4;
  const above = r.top - 4;
  const down = below >= natural || below >= above;
  el.style.maxHeight = `${Math.max(0, Math.min(natural, down ? below : above))}px`;
  el.style.left = `${Math.max(0, Math.min(r.left, innerWidth - el.offsetWidth))}px`;
  el.style.top = `${down ? r.bottom + 2 : r.top - 2 - el.offsetHeight}px`;
}

function chooseSelectOption(index) {
  if (!selectList) return;
  const { select } = selectList;
  const option = select.options[index];
  if (!option || option.disabled) return;
  closeSelectList();
  select.focus();
  if (index === select.selectedIndex) return;
  select.selectedIndex = index;
  select.dispatchEvent(new Event('input', { bubbles: true }));
  select.dispatchEvent(new Event('change', { bubbles: true }));
}

function openSelectList(select) {
  closeSelectList();
  const el = document.createElement('div');
  el.className = 'select-list';
  el.id = 'select-list';
  el.setAttribute('role', 'listbox');
  const label = select.labels && select.labels[0] ? select.labels[0].textContent.trim() : '';
  if (label) el.setAttribute('aria-label', label);
  const cs = getComputedStyle(select);
  el.style.fontFamily = cs.fontFamily;
  el.style.fontSize = cs.fontSize;
  [...select.options].forEach((option, i) => {
    const item = document.createElement('div');
    item.className = 'select-list-option';
    item.setAttribute('role', 'option');
    item.id = `select-list-option-${i}`;
    item.dataset.index = String(i);
    item.textContent = option.label;
    item.classList.toggle('selected', i === select.selectedIndex);
    item.classList.toggle('disabled', option.disabled);
    item.setAttribute('aria-selected', String(i === select.selectedIndex));
    if (option.disabled) item.setAttribute('aria-disabled', 'true');
    el.append(item);
  });
  // A press inside keeps the focus on the select; a click chooses, the pointer marks.
  el.addEventListener('mousedown', (e) => e.preventDefault());
  el.addEventListener('click', (e) => {
    const item = e.target.closest('.select-list-option');
    if (item) chooseSelectOption(Number(item.dataset.index));
  });
  el.addEventListener('mousemove', (e) => {
    const item = e.target.closest('.select-list-option');
    if (item && !item.classList.contains('disabled') && Number(item.dataset.index) !== selectList.active) markSelectOption(Number(item.dataset.index));
  });
  document.body.append(el);
  select.setAttribute('aria-expanded', 'true');
  select.setAttribute('aria-controls', el.id);
  // A change of the page that takes the select out of view (another page shown) closes its list.
  const watch = new MutationObserver(() => {
    if (selectList && selectList.select === select && !select.getClientRects().length) closeSelectList();
  });
  watch.observe(document.body, { subtree: true, attributes: true, attributeFilter: ['class', 'style', 'hidden'] });
  selectList = { select, el, watch, active: select.selectedIndex };
  placeSelectList();
  markSelectOption(select.selectedIndex);
}

// The next option that can be chosen from `index` in direction `step` (the same index when there is none).
function nextSelectOption(index, step) {
  const options = selectList.select.options;
  for (let i = index + step; i >= 0 && i < options.length; i += step) if (!options[i].disabled) return i;
  return index;
}

// Typed letters mark the next option whose label begins with them (letters typed within a second add up; one letter
// typed again goes on to the next such option).
function typeInSelectList(key) {
  const now = Date.now();
  const typed = selectList.typed && now - selectList.typedAt < 1000 ? selectList.typed + key.toLowerCase() : key.toLowerCase();
  selectList.typed = typed;
  selectList.typedAt = now;
  const again = typed.length > 1 && [...typed].every((c) => c === typed[0]);
  const prefix = again ? typed[0] : typed;
  const options = selectList.select.options;
  const from = prefix.length === 1 ? selectList.active + 1 : Math.max(selectList.active, 0);
  for (let n = 0; n < options.length; n++) {
    const i = (from + n) % options.length;
    if (!options[i].disabled && options[i].label.toLowerCase().startsWith(prefix)) {
      markSelectOption(i);
      return;
    }
  }
}

// The options that the open list shows at once, for PageUp and PageDown.
function selectListPage() {
  const item = selectList.el.children[0];
  const height = item ? item.getBoundingClientRect().height : 0;
  return height > 0 ? Math.max(1, Math.floor(selectList.el.clientHeight / height) - 1) : 1;
}

// The option `count` steps from `index` (clamped to the list), or the nearest one that can be chosen before it.
function selectOptionAfter(index, count) {
  const options = selectList.select.options;
  const target = Math.max(0, Math.min(options.length - 1, index + count));
  if (!options[target].disabled) return target;
  const back = count > 0 ? -1 : 1;
  const near = nextSelectOption(target, back);
  return near !== target ? near : index;
}

function initSelectLists() {
  const dropDown = (target) => {
    const select = target && target.closest ? target.closest('select') : null;
    return select && !select.disabled && !select.multiple && select.size <= 1 ? select : null;
  };
  window.addEventListener('mousedown', (e) => {
    if (selectList && selectList.el.contains(e.target)) return;
    const select = e.button === 0 ? dropDown(e.target) : null;
    const wasOpen = selectList && selectList.select === select;
    closeSelectList();
    if (!select) return;
    e.preventDefault();
    select.focus();
    if (!wasOpen) openSelectList(select);
  }, true);
  window.addEventListener('keydown', (e) => {
    if (selectList) {
      const { active } = selectList;
      const keys = {
        ArrowDown: () => markSelectOption(nextSelectOption(active, 1)),
        ArrowUp: () => markSelectOption(nextSelectOption(active, -1)),
        Home: () => markSelectOption(nextSelectOption(-1, 1)),
        End: () => markSelectOption(nextSelectOption(selectList.select.options.length, -1)),
        PageDown: () => markSelectOption(selectOptionAfter(active, selectListPage())),
        PageUp: () => markSelectOption(selectOptionAfter(active, -selectListPage())),
        Enter: () => chooseSelectOption(active),
        ' ': () => chooseSelectOption(active),
        Escape: () => closeSelectList(),
      };
      if (e.key === 'Tab') {
        closeSelectList();
      } else if (keys[e.key]) {
        e.preventDefault();
        e.stopPropagation();
        keys[e.key]();
      } else if (e.key.length === 1 && !e.ctrlKey && !e.metaKey && !e.altKey) {
        // Kept from the select, whose own letter search would change its value under the open list.
        e.preventDefault();
        e.stopPropagation();
        typeInSelectList(e.key);
      }
      return;
    }
    const select = dropDown(document.activeElement);
    const opens = e.key === ' ' || e.key === 'Enter' || e.key === 'F4' || (e.altKey && (e.key === 'ArrowDown' || e.key === 'ArrowUp'));
    if (!select || !opens) return;
    e.preventDefault();
    e.stopPropagation();
    openSelectList(select);
  }, true);
  window.addEventListener('resize', placeSelectList);
  window.addEventListener('blur', closeSelectList);
  // A scroll that moves the select away closes its list; one inside the list does not.
  window.addEventListener('scroll', (e) => {
    if (selectList && !selectList.el.contains(e.target)) closeSelectList();
  }, true);
}
