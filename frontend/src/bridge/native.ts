import type { Bridge } from './types';

/**
 * The bridge the shell injects before the page's scripts run. Opened outside the launcher, the
 * page has none: every call then fails with a clear text instead of leaving a blank window.
 */
export function nativeBridge(): Bridge {
  const injected: Bridge | undefined = window.__DAREDOVE_BRIDGE__;
  if (injected) return injected;
  const unavailable = () => Promise.reject('Le Brisel Daredove ne répond pas : relance le launcher.');
  return {
    windowLabel: 'main',
    webviewLabel: 'main',
    resizeEvent: 'window-resized',
    invoke: unavailable,
    listen: unavailable,
  };
}
