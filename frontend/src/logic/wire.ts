import { makeDaredoveApi } from '../bridge/api';
import { listen } from '../bridge/events';
import type { Bridge } from '../bridge/types';
import { currentWebview, currentWindow, openUrl } from '../bridge/window';
import type { Clock } from './clock';
import { ShellController, type ShellDeps } from './shell';

/** The page's outside world over a bridge: command wrappers, events, window, web view, opener, clock. */
export function shellDeps(bridge: Bridge, clock: Clock, setReducedMotion: (on: boolean) => void): ShellDeps {
  return {
    api: makeDaredoveApi(bridge),
    listen: (event, handler) => listen(bridge, event, (message) => handler(message.payload as never)),
    window: currentWindow(bridge),
    webview: currentWebview(bridge),
    openUrl: (url) => openUrl(bridge, url),
    writeClipboard: (text) => navigator.clipboard.writeText(text),
    clock,
    setReducedMotion,
  };
}

/** Builds the page's root controller over a bridge. */
export function createShell(bridge: Bridge, clock: Clock, setReducedMotion: (on: boolean) => void) {
  return new ShellController(shellDeps(bridge, clock, setReducedMotion));
}
