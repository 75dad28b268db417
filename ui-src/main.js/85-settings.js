// The settings page.

// Reads the settings into state.currentConfig (null when they cannot be read).
async function loadSettings() {
  try {
    state.currentConfig = await invoke('get_settings', {});
  } catch (e) {
    state.currentConfig = null;
  }
}

