// The theme before anything else, so the page never shows in the default colours first.
try {
  document.documentElement.setAttribute('data-theme', localStorage.getItem('tavrix-theme') || 'dark-cyber');
} catch (e) {
  document.documentElement.setAttribute('data-theme', 'dark-cyber');
}

