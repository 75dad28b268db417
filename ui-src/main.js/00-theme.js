// The theme before anything else runs; the style sheet draws nothing until it is set.
try {
  document.documentElement.setAttribute('data-theme', localStorage.getItem('tavrix-theme') || 'dark-cyber');
} catch (e) {
  document.documentElement.setAttribute('data-theme', 'dark-cyber');
}

