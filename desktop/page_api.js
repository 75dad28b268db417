// The page-side API of our own pages: window.tavrix. Injected at document start; the host calls this function
// with the window's label.
(function (label) {
  'use strict';
  if (location.protocol !== 'tavrix:' || window.tavrix) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.tavrix;
  if (!channel) return;
  const post = channel.postMessage.bind(channel);

  function toBase64(bytes) {
    let bin = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      bin += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(bin);
  }

  // Resolves with the answer; rejects with the error text.
  function invoke(cmd, args) {
    let message;
    if (args instanceof ArrayBuffer) {
      message = { cmd: String(cmd), bytes: toBase64(new Uint8Array(args)) };
    } else if (ArrayBuffer.isView(args)) {
      message = { cmd: String(cmd), bytes: toBase64(new Uint8Array(args.buffer, args.byteOffset, args.byteLength)) };
    } else {
      message = { cmd: String(cmd), payload: args === undefined ? {} : args };
    }
    let text;
    try {
      text = JSON.stringify(message);
    } catch (e) {
      return Promise.reject(String(e && e.message ? e.message : e));
    }
    return post(text).then((answer) => {
      const [ok, value] = JSON.parse(answer);
      if (ok) return value;
      throw value;
    }, (e) => {
      throw String(e && e.message ? e.message : e);
    });
  }

  const listeners = new Map();  // id -> { event, handler }

  function listen(event, handler) {
    if (typeof handler !== 'function') return Promise.reject('handler must be a function');
    return invoke('plugin:event|listen', { event: String(event) }).then((id) => {
      listeners.set(id, { event: String(event), handler });
      return () => {
        if (!listeners.delete(id)) return Promise.resolve();
        return invoke('plugin:event|unlisten', { event: String(event), eventId: id });
      };
    });
  }

  // Called by the host for every emitted event; the payload arrives as JSON text.
  function dispatch(event, payloadText) {
    let payload;
    try {
      payload = JSON.parse(payloadText);
    } catch (e) {
      return;
    }
    for (const [id, l] of listeners) {
      if (l.event !== event) continue;
      try {
        l.handler({ event, id, payload });
      } catch (e) {
        console.error(e);
      }
    }
  }

  const current = Object.freeze({
    label,
    minimize: () => invoke('plugin:window|minimize'),
    toggleMaximize: () => invoke('plugin:window|toggle_maximize'),
    close: () => invoke('plugin:window|close'),
    startDragging: () => invoke('plugin:window|start_dragging'),
  });

  const api = Object.freeze({
    core: Object.freeze({ invoke }),
    event: Object.freeze({ listen }),
    window: Object.freeze({ current: () => current }),
    opener: Object.freeze({ openUrl: (url) => invoke('plugin:shell|open', { url: String(url) }) }),
    autostart: Object.freeze({
      enable: () => invoke('plugin:autostart|enable'),
      disable: () => invoke('plugin:autostart|disable'),
      isEnabled: () => invoke('plugin:autostart|is_enabled'),
    }),
  });
  Object.defineProperty(window, 'tavrix', { value: api, enumerable: true });
  Object.defineProperty(window, '__tavrixDispatch', { value: dispatch });

  const DRAG = '[data-tavrix-drag-region]';
  const CONTROLS = 'button, a, input, select, textarea, label, [contenteditable]';
  document.addEventListener('mousedown', (e) => {
    if (e.button !== 0 || !(e.target instanceof Element)) return;
    if (!e.target.closest(DRAG) || e.target.closest(CONTROLS)) return;
    e.preventDefault();
    invoke(e.detail === 2 ? 'plugin:window|internal_toggle_maximize' : 'plugin:window|start_dragging').catch(() => {});
  });

  // Links that leave the application open in the system browser.
  document.addEventListener('click', (e) => {
    if (e.defaultPrevented || !(e.target instanceof Element)) return;
    const a = e.target.closest('a[href]');
    if (!a || a.target !== '_blank') return;
    const href = a.href;
    if (!/^(https?:\/\/|mailto:|tel:)/i.test(href)) return;
    e.preventDefault();
    invoke('plugin:shell|open', { url: href }).catch(() => {});
  });
})
