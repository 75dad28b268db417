// Endless decorative animations (the logo glow, pulses and blinks, spinners) rest at their first frame while the
// window has been away from the focus for a while, and the ones that stay in the page rest while they are out of
// view; the style sheet does the same whenever the system asks for reduced motion. The root's `data-motion`
// attribute and an element's `data-offscreen` attribute carry the state to the style sheet.
const MOTION_REST_AFTER_MS = 10000;
const WATCHED_ANIMATIONS = ['.logo-icon', '#monitor-status-dot', '.live-dot'];

function restMotionWhileAway() {
  const root = document.documentElement;
  let timer = null;
  const startRestTimer = () => {
    if (timer !== null) return;
    timer = setTimeout(() => {
      timer = null;
      root.setAttribute('data-motion', 'rest');
    }, MOTION_REST_AFTER_MS);
  };
  window.addEventListener('blur', (e) => {
    if (e.target === window) startRestTimer();
  });
  window.addEventListener('focus', (e) => {
    if (e.target !== window) return;
    if (timer !== null) clearTimeout(timer);
    timer = null;
    root.removeAttribute('data-motion');
  });
  if (!document.hasFocus()) startRestTimer();

  if (typeof IntersectionObserver !== 'function') return;
  const seen = new IntersectionObserver((entries) => {
    for (const entry of entries) {
      if (entry.isIntersecting) entry.target.removeAttribute('data-offscreen');
      else entry.target.setAttribute('data-offscreen', '');
    }
  });
  for (const selector of WATCHED_ANIMATIONS) {
    for (const el of document.querySelectorAll(selector)) seen.observe(el);
  }
}
