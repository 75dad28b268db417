// The theme before anything else runs (index.html's head has already set it for the first paint).
try {
  document.documentElement.setAttribute('data-theme', localStorage.getItem('tavrix-theme') || 'dark-cyber');
} catch (e) {
  document.documentElement.setAttribute('data-theme', 'dark-cyber');
}

