// The stored theme first, before anything else runs, so the page never shows in the wrong colours.
document.documentElement.setAttribute('data-theme', storedTheme());

function storedTheme() {
  try {
    return window.localStorage.getItem('tavrix-theme') || 'dark-cyber';
  } catch (e) {
    return 'dark-cyber';
  }
}
