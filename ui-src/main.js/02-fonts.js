
// The web-font style sheet is linked for print, so that its host's round trip never holds back the first paint:
// the page shows at once in the stacks' fallback faces, and the sheet is switched to every medium as soon as it has
// loaded (its faces then swap in). A sheet that fails to load stays unused.
function useWebFonts() {
  const link = document.getElementById('web-fonts');
  if (!link) return;
  const apply = () => { link.media = 'all'; };
  if (link.sheet) apply();
  else link.addEventListener('load', apply, { once: true });
}
useWebFonts();
