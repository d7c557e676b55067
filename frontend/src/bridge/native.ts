import type { Bridge } from './types';

/**
 * The shell's bridge. Until the shell's own module is in place the page has no back end to talk to
 * and every call is refused with a clear text.
 */
export function nativeBridge(): Bridge {
  return {
    windowLabel: 'main',
    webviewLabel: 'main',
    invoke: () => Promise.reject('Le launcher ne répond pas.'),
    registerCallback: () => 0,
    unregisterCallback: () => {},
  };
}
