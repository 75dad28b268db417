// The main window's page (index.html): the answers its start-up asks for, so that a case states only what differs,
// and the steps a case takes on it.
import { StubBridge } from './bridge.mjs';
import { lookupAnswer } from './fixtures.mjs';

// Start-up with nothing known: empty settings, no League client, the static-data version, an idle monitor and no
// update (the first update check runs 3 s after start).
export function mainPageAnswers(over = {}) {
  return {
    get_settings: {},
    get_lcu_summoner: null,
    get_ddragon_version: '15.4.1',
    get_monitor_status: { active: false, inGame: false, puuid: null, platform: null },
    check_for_update: { updateAvailable: false, latestVersion: '0.13.9', downloadUrl: '', releaseNotes: '' },
    ...over,
  };
}

// The profile's insight loads with nothing to show.
export function insightAnswers(over = {}) {
  return {
    get_champion_pool: [],
    get_role_stats: [],
    get_player_tags: [],
    record_lp_snapshot: null,
    get_lp_history: { puuid: 'puuid-player', snapshots: [] },
    get_clash_player: [],
    ...over,
  };
}

// What a successful search of one player needs besides the lookup: empty match sources and insights, a monitor.
export function searchAnswers(lookup = lookupAnswer(), over = {}) {
  return mainPageAnswers({
    lookup_player: lookup,
    get_match_history: [],
    get_lcu_match_history: [],
    get_stored_match_history: [],
    get_champion_names_map: {},
    start_monitoring: { active: true, inGame: false },
    stop_monitoring: null,
    ...insightAnswers(),
    ...over,
  });
}

export function mainBridge(over = {}) {
  return new StubBridge({ label: 'main' }).answers(mainPageAnswers(over));
}

// Fills the search form and presses SEARCH; `platform` is chosen in the select when given.
export async function search(page, gameName, tagLine, platform) {
  await page.fill('#input-game-name', gameName);
  await page.fill('#input-tag-line', tagLine);
  if (platform !== undefined) await page.selectOption('#input-platform', platform);
  await page.click('#btn-search');
}

// Waits until the page script has finished its start-up chain (the settings were asked for and the page is idle).
export async function settle(page) {
  await page.waitForFunction(() => document.readyState === 'complete');
  await page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
}

export async function visibleText(page, selector) {
  return page.$eval(selector, (el) => (el.classList.contains('hidden') ? null : el.textContent.trim()));
}

export async function isHidden(page, selector) {
  return page.$eval(selector, (el) => el.classList.contains('hidden'));
}

// Every toast the page shows from now on, in order, kept after it has faded: on a loaded machine two actions can be
// further apart than a toast stays. `shown()` reads the list, `until(n)` waits for n of them.
export async function watchToasts(page) {
  await page.evaluate(() => {
    window.__shownToasts = [];
    new MutationObserver((changes) => {
      for (const change of changes) {
        for (const node of change.addedNodes) if (node.classList?.contains('toast')) window.__shownToasts.push(node.textContent);
      }
    }).observe(document.getElementById('toast-container'), { childList: true });
  });
  return {
    shown: () => page.evaluate(() => window.__shownToasts.slice()),
    until: (count) => page.waitForFunction((n) => window.__shownToasts.length >= n, count),
  };
}
