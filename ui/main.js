(() => {
  'use strict';
  document.documentElement.dataset.theme = localStorage.getItem('tavrix-theme') || 'dark-cyber';

  const themeValue = document.getElementById('theme-value');
  const errorBox = document.getElementById('settings-error');
  const api = window.tavrix;

  function showError(e) {
    errorBox.textContent = typeof e === 'string' ? e : (e && e.message) || 'Unknown error';
    errorBox.classList.remove('hidden');
  }

  if (!api) {
    showError('The native bridge is not available');
    return;
  }

  api.core.invoke('get_settings', {}).then((config) => {
    themeValue.textContent = config.theme;
    document.body.dataset.settingsLoaded = 'true';
  }, showError);

  const win = api.window.current();
  document.getElementById('btn-minimize').addEventListener('click', () => win.minimize().catch(() => {}));
  document.getElementById('btn-maximize').addEventListener('click', () => win.toggleMaximize().catch(() => {}));
  document.getElementById('btn-close').addEventListener('click', () => win.close().catch(() => {}));
})();
