// The page's one record, its element map and the variables the profile sections share.
const state = {
  currentPage: 'search',
  ddragonVersion: null,
  playerData: null,
  liveGameData: null,
  platform: 'NA',
  liveTimerInterval: null,
  matchHistoryOffset: 0,
  matchHistoryLoading: false,
  matchHistoryDone: false,
  monitorActive: false,
  monitorStatus: 'idle',
  currentConfig: null,
  saveStatusTimer: null,
  currentMatchDetail: null,
  timelineLoaded: false,
  lcuSummoner: null,
  homeAccount: null,
  champSelectActive: false,
  tierListData: [],
  tierListSortKey: 'rank',
  tierListSortAsc: true,
  currentChampionDetail: null,
  runeMap: null,
  champSelectBuild: null,
  champSelectBuildChampId: 0,
  updateInfo: null,
  updateDownloading: false,
};

// Increased for every profile shown; asynchronous profile sections drop answers of an earlier one.
let profileGeneration = 0;
// Match id -> the League client's or the store's match record, for the match detail page.
const lcuMatchCache = {};

// Element references, looked up once by id; the key is the id in camel case.
const DOM_IDS = [
  'btn-back', 'btn-settings', 'btn-history', 'history-menu', 'btn-back-to-current', 'header-player-name',
  'nav-player-avatar', 'update-badge-text', 'btn-tier-list', 'btn-win-minimize', 'btn-win-maximize', 'btn-win-close',
  'btn-profile-nav', 'btn-leaderboard', 'btn-multi-search-nav',
  'search-form', 'input-game-name', 'input-tag-line', 'input-platform', 'btn-search', 'search-error',
  'profile-icon', 'player-level', 'player-name', 'player-tagline', 'btn-live-game', 'btn-monitor', 'monitor-status',
  'monitor-status-text', 'ranked-cards', 'player-tags-section', 'player-tags', 'champion-pool-section',
  'role-stats-section', 'lp-history-section', 'champion-pool-list', 'role-stats-cards', 'lp-history-chart',
  'match-history-list', 'match-history-loading', 'match-history-empty', 'match-history-sentinel',
  'loading-overlay',
  'page-live', 'live-mode', 'live-time', 'blue-team-players', 'red-team-players',
  'match-detail-header', 'match-detail-blue-header', 'match-detail-red-header', 'match-detail-blue-table',
  'match-detail-red-table',
  'setting-theme', 'setting-platform', 'setting-autostart', 'setting-tray', 'setting-overlay-opacity',
  'setting-overlay-opacity-val', 'setting-overlay-font-size', 'setting-skill-overlay', 'setting-objective-overlay',
  'setting-benchmark-overlay', 'setting-loading-insights', 'btn-save-settings', 'settings-save-status',
  'tl-search', 'tl-role-filter', 'tl-tier-filter', 'tl-table-body', 'tl-loading', 'tl-empty', 'cd-header', 'cd-content',
];
const dom = {};
for (const id of DOM_IDS) dom[id.replace(/-([a-z])/g, (_, c) => c.toUpperCase())] = document.getElementById(id);
dom.updateBadge = document.getElementById('btn-update-badge');

