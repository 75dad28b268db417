// The settings page: the form over the saved configuration.

// Reads the settings into state.currentConfig (null when they cannot be read) and fills the form; never rejects.
async function loadSettings() {
  let config;
  try {
    config = await invoke('get_settings', {});
  } catch (e) {
    state.currentConfig = null;
    return;
  }
  state.currentConfig = config;
  fillSettingsForm(config || {});
}

// A select takes a value only when one of its options has it; otherwise it keeps its choice.
function selectValue(select, value) {
  if ([...select.options].some((o) => o.value === value)) select.value = value;
}

function fillSettingsForm(config) {
  if (dom.settingTheme) selectValue(dom.settingTheme, document.documentElement.getAttribute('data-theme') || 'dark-cyber');
  if (config.platform) selectValue(dom.settingPlatform, String(config.platform));
  const present = (key) => config[key] !== undefined && config[key] !== null;
  if (present('autoStart')) dom.settingAutostart.checked = !!config.autoStart;
  if (present('minimizeToTray')) dom.settingTray.checked = !!config.minimizeToTray;
  if (present('overlayOpacity')) {
    const percent = String(Math.round(Number(config.overlayOpacity) * 100));
    dom.settingOverlayOpacity.value = percent;
    dom.settingOverlayOpacityVal.textContent = dom.settingOverlayOpacity.value;
  }
  if (present('overlayFontSize')) dom.settingOverlayFontSize.value = String(config.overlayFontSize);
  if (present('skillOverlayEnabled')) dom.settingSkillOverlay.checked = !!config.skillOverlayEnabled;
  if (present('objectiveOverlayEnabled')) dom.settingObjectiveOverlay.checked = !!config.objectiveOverlayEnabled;
  if (present('benchmarkOverlayEnabled')) dom.settingBenchmarkOverlay.checked = !!config.benchmarkOverlayEnabled;
  if (present('loadingInsightsEnabled')) dom.settingLoadingInsights.checked = !!config.loadingInsightsEnabled;
}

// A base-10 integer from the text's leading digits; the fallback for 0 or no number.
function intOr(text, fallback) {
  const n = parseInt(text, 10);
  return !n ? fallback : n;
}

// The form laid over the configuration read just now, so that what the program saved since the page was opened
// (search history, last player, overlay position) is sent back as it is.
async function saveSettings() {
  setLoading(dom.btnSaveSettings, true);
  dom.settingsSaveStatus.classList.add('hidden');
  try {
    const base = await invoke('get_settings', {});
    const config = {
      ...(base && typeof base === 'object' ? base : {}),
      theme: dom.settingTheme.value,
      platform: dom.settingPlatform.value,
      autoStart: dom.settingAutostart.checked,
      minimizeToTray: dom.settingTray.checked,
      overlayOpacity: intOr(dom.settingOverlayOpacity.value, 85) / 100,
      overlayFontSize: intOr(dom.settingOverlayFontSize.value, 14),
      skillOverlayEnabled: dom.settingSkillOverlay.checked,
      objectiveOverlayEnabled: dom.settingObjectiveOverlay.checked,
      benchmarkOverlayEnabled: dom.settingBenchmarkOverlay.checked,
      loadingInsightsEnabled: dom.settingLoadingInsights.checked,
    };
    await invoke('save_settings', { config });
    state.currentConfig = config;
    showSaveStatus('SETTINGS SAVED', false);
  } catch (err) {
    showSaveStatus(errorText(err, 'Failed to save settings.'), true);
  } finally {
    setLoading(dom.btnSaveSettings, false);
  }
}

function showSaveStatus(msg, isError) {
  const el = dom.settingsSaveStatus;
  el.textContent = msg;
  el.className = `settings-save-status ${isError ? 'error' : 'success'}`;
  if (state.saveStatusTimer) clearTimeout(state.saveStatusTimer);
  state.saveStatusTimer = setTimeout(() => {
    state.saveStatusTimer = null;
    el.classList.add('hidden');
  }, 3000);
}

function wireSettingsPage() {
  dom.btnSaveSettings.addEventListener('click', saveSettings);
  dom.settingOverlayOpacity.addEventListener('input', () => {
    dom.settingOverlayOpacityVal.textContent = dom.settingOverlayOpacity.value;
  });
  dom.settingTheme.addEventListener('change', () => applyTheme(dom.settingTheme.value));
}
