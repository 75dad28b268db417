// The flash-timer overlay: each enemy's Flash cooldown, as the native list has it, ten times a second while the
// window is visible.
const PAGE = { contentId: 'timer-list', tickMs: 100, settingsEvery: 30, applyFontSize: true, work: pollFlashTimers };
const FLASH_TIMEOUT_MS = 1500;

function formatTime(seconds) {
  const minutes = Math.floor(seconds / 60);
  const secs = Math.floor(seconds % 60);
  return `${minutes}:${secs < 10 ? '0' : ''}${secs}`;
}

function timerStatus(timer) {
  if (!timer.hasFlash) return { cls: 'no-flash', text: 'No Flash' };
  if (timer.state === 'running') return { cls: 'running', text: formatTime(timer.remainingSeconds) };
  return { cls: 'ready', text: 'READY' };
}

function renderTimers(timers) {
  if (!timers || timers.length === 0) {
    showIdle('No active game');
    return;
  }
  setContent(timers.map((timer) => {
    const status = timerStatus(timer);
    return `<div class="timer-row"><span class="timer-champ">${escapeHTML(timer.championName)}</span>` +
      `<span class="timer-ci">${timer.hasCosmicInsight === true ? 'CI' : ''}</span>` +
      `<span class="timer-status ${status.cls}">${escapeHTML(status.text)}</span></div>`;
  }).join(''));
}

async function pollFlashTimers() {
  renderTimers(await invokeWithTimeout('get_flash_timers', {}, FLASH_TIMEOUT_MS));
}

// Hidden windows get throttled timers: poll only while the document is visible, and at once when it shows again.
document.addEventListener('visibilitychange', () => {
  if (document.hidden) stopPolling();
  else if (isBridgeReady()) startPolling();
});
