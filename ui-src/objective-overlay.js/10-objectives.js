// The objective-timer overlay: the respawn of dragon, elder dragon, Baron and Rift Herald after each kill, from the
// game clock and the game's event list, marked by urgency.
const PAGE = { contentId: 'objective-content', tickMs: 1000, settingsEvery: 30, work: pollObjectives };
const OBJECTIVES_TIMEOUT_MS = 2000;
const RESPAWN = { Dragon: 300, ElderDragon: 360, Baron: 360, RiftHerald: 360 };
const OBJECTIVES = [
  { key: 'Dragon', icon: '\u{1F409}', name: 'Dragon' },
  { key: 'ElderDragon', icon: '\u{1F525}', name: 'Elder Dragon' },
  { key: 'Baron', icon: '\u{1F432}', name: 'Baron' },
  { key: 'RiftHerald', icon: '\u{1F41B}', name: 'Rift Herald' },
];
// A timer is kept until this long after its respawn.
const SPAWNED_SHOWN_S = 10;

// Objective key -> { killTime, respawnDuration }, kept for the life of the page.
const activeTimers = {};

function remainingOf(timer, gameTime) {
  return timer.killTime + timer.respawnDuration - gameTime;
}

function formatTime(seconds) {
  if (seconds <= 0) return 'LIVE';
  const minutes = Math.floor(seconds / 60);
  const secs = Math.floor(seconds % 60);
  return `${minutes}:${secs < 10 ? '0' : ''}${secs}`;
}

function getUrgencyClass(remaining) {
  if (remaining <= 0) return 'urgency-spawned';
  if (remaining < 30) return 'urgency-critical';
  if (remaining < 60) return 'urgency-warning';
  return 'urgency-safe';
}

function objectiveOf(event) {
  const name = (event && event.EventName) || '';
  if (name === 'DragonKill') return event.DragonType === 'Elder' ? 'ElderDragon' : 'Dragon';
  if (name === 'BaronKill') return 'Baron';
  if (name === 'HeraldKill') return 'RiftHerald';
  return null;
}

// The whole list comes on every poll: each objective counts from its latest kill.
function parseObjectiveEvents(events, gameTime) {
  if (!Array.isArray(events)) return;
  for (const event of events) {
    const key = objectiveOf(event);
    if (key === null) continue;
    const killTime = typeof event.EventTime === 'number' ? event.EventTime : 0;
    activeTimers[key] = { killTime, respawnDuration: RESPAWN[key] };
  }
  for (const key of Object.keys(activeTimers)) {
    if (remainingOf(activeTimers[key], gameTime) <= -SPAWNED_SHOWN_S) delete activeTimers[key];
  }
}

function render(gameTime) {
  let html = '<div class="obj-header">OBJECTIVES</div>';
  let rows = 0;
  for (const objective of OBJECTIVES) {
    const timer = activeTimers[objective.key];
    if (!timer) continue;
    const remaining = remainingOf(timer, gameTime);
    html += `<div class="obj-row ${getUrgencyClass(remaining)}"><span class="obj-icon">${objective.icon}</span>` +
      `<span class="obj-name">${objective.name}</span><span class="obj-timer">${formatTime(remaining)}</span></div>`;
    rows += 1;
  }
  if (rows === 0) html += '<div class="overlay-idle">No active timers</div>';
  setContent(html);
}

async function pollObjectives() {
  const answer = await invokeWithTimeout('get_live_objectives', {}, OBJECTIVES_TIMEOUT_MS);
  if (answer === null || answer === undefined) {
    showIdle('Waiting for game...');
    return;
  }
  const gameTime = answer.gameTime || 0;
  parseObjectiveEvents(answer.events, gameTime);
  render(gameTime);
}
