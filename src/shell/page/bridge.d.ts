// Types of the page's low-level bridge (window.__DAREDOVE_BRIDGE__), for the front end.

export type EventTarget = { kind: "Any" } | { kind: "Window"; label: string };

export interface EventMessage<T> {
  event: string;
  id: number;
  payload: T;
}

export interface InvokeOptions {
  /** Extra request headers; only for raw-body calls. */
  headers?: Record<string, string>;
}

export interface DaredoveBridge {
  /** Calls a command: a plain object is sent as JSON, bytes as a raw body. Rejects with a string. */
  invoke<T = unknown>(
    command: string,
    args?: Record<string, unknown> | Uint8Array | ArrayBuffer,
    options?: InvokeOptions,
  ): Promise<T>;
  /** Subscribes to an event; resolves with the unsubscribe function. */
  listen<T = unknown>(
    event: string,
    handler: (message: EventMessage<T>) => void,
    options?: { target?: EventTarget },
  ): Promise<() => Promise<void>>;
  readonly windowLabel: string;
  readonly webviewLabel: string;
  /** The window's resize event, payload {width, height}. */
  readonly resizeEvent: string;
}

declare global {
  interface Window {
    __DAREDOVE_BRIDGE__: DaredoveBridge;
  }
}
