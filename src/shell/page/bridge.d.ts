// Types of the page's low-level bridge (window.__DAREDOVE_BRIDGE__): the one declaration of its
// interface, which the front end imports (frontend/src/bridge/types.ts).

/** Arguments of a call: a JSON argument object, or raw bytes sent as the request body. */
export type InvokeArgs = Record<string, unknown> | Uint8Array | ArrayBuffer;

export interface InvokeOptions {
  /** Extra request headers; only raw-body calls use them. */
  headers?: Record<string, string>;
}

export type EventTarget = { kind: 'Any' } | { kind: 'Window'; label: string };

/** An event as the shell delivers it to a listener. */
export interface EventMessage<T> {
  event: string;
  id: number;
  payload: T;
}

export interface DaredoveBridge {
  /** Calls a command. Resolves with its decoded JSON answer, rejects with its error value (a string). */
  invoke(command: string, args?: InvokeArgs, options?: InvokeOptions): Promise<unknown>;
  /**
   * Subscribes to an event; resolves with the unsubscribe function, which forgets the handler in
   * the page and then releases the listener.
   */
  listen<T>(
    event: string,
    handler: (message: EventMessage<T>) => void,
    options?: { target?: EventTarget },
  ): Promise<() => Promise<void>>;
  /** Label of the window that shows this page. */
  readonly windowLabel: string;
  /** Label of the web view that shows this page. */
  readonly webviewLabel: string;
  /** Name of the window's resize event, payload {width, height}. */
  readonly resizeEvent: string;
}

declare global {
  interface Window {
    __DAREDOVE_BRIDGE__: DaredoveBridge;
  }
}
