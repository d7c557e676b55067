import { makeDaredoveApi } from '../bridge/api';
import { listen } from '../bridge/events';
import type { Bridge } from '../bridge/types';
import { currentWebview, currentWindow, openUrl } from '../bridge/window';
import type { Clock } from './clock';
import { ShellController } from './shell';

/** Builds the page's controller over a bridge. */
export function createShell(bridge: Bridge, clock: Clock, setReducedMotion: (on: boolean) => void) {
  return new ShellController({
    api: makeDaredoveApi(bridge),
    listen: (event, handler) => listen(bridge, event, (message) => handler(message.payload as never)),
    window: currentWindow(bridge),
    webview: currentWebview(bridge),
    openUrl: (url) => openUrl(bridge, url),
    clock,
    setReducedMotion,
  });
}
