
// The web-font style sheet is linked for print, so that its host's round trip never holds back the first paint:
// the page shows at once in the stacks' fallback faces. Once the sheet is there, its own media list is set to every
// medium (its faces then swap in). The link's attribute stays as it is: changing it would fetch the sheet again, and
// the page would wait for that fetch when the first one had failed (WebKit keeps an empty sheet for a failed load).
function useWebFonts() {
  const link = document.getElementById('web-fonts');
  if (!link) return;
  const apply = () => {
    if (link.sheet) link.sheet.media.mediaText = 'all';
  };
  if (link.sheet) apply();
  else link.addEventListener('load', apply, { once: true });
}
useWebFonts();
