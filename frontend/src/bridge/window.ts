import { listen, type Unlisten } from './events';
import type { Bridge } from './types';

export interface PageWindow {
  minimize(): Promise<unknown>;
  toggleMaximize(): Promise<unknown>;
  close(): Promise<unknown>;
  isMaximized(): Promise<boolean>;
  onResized(handler: () => void): Promise<Unlisten>;
}

export interface PageWebview {
  setZoom(factor: number): Promise<unknown>;
}

/** The window that shows this page; its label is read from the bridge, never written here. */
export function currentWindow(bridge: Bridge): PageWindow {
  const label = bridge.windowLabel;
  return {
    minimize: () => bridge.invoke('plugin:window|minimize', { label }),
    toggleMaximize: () => bridge.invoke('plugin:window|toggle_maximize', { label }),
    close: () => bridge.invoke('plugin:window|close', { label }),
    isMaximized: async () => (await bridge.invoke('plugin:window|is_maximized', { label })) === true,
    onResized: (handler) => listen(bridge, bridge.resizeEvent, () => handler(), { kind: 'Window', label }),
  };
}

export function currentWebview(bridge: Bridge): PageWebview {
  const label = bridge.webviewLabel;
  return {
    setZoom: (value) => bridge.invoke('plugin:webview|set_webview_zoom', { label, value }),
  };
}

/** Opens an outside address with the system's default handler. */
export function openUrl(bridge: Bridge, url: string): Promise<unknown> {
  return bridge.invoke('plugin:opener|open_url', { url });
}
