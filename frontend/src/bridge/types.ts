// The low-level bridge the desktop shell gives the page: one call per command, callbacks that the
// shell can deliver events to, and the labels of the page's own window and web view.

/** Arguments of a call: a JSON argument object, or raw bytes sent as the request body. */
export type InvokeArgs = Record<string, unknown> | Uint8Array;

export interface InvokeOptions {
  /** Extra request headers; only raw-body calls use them. */
  headers?: Record<string, string>;
}

export interface Bridge {
  /** Calls a command. Resolves with its decoded JSON answer, rejects with its error value. */
  invoke(command: string, args?: InvokeArgs, options?: InvokeOptions): Promise<unknown>;
  /** Registers a page callback the shell can call by id; returns the id. */
  registerCallback(callback: (message: unknown) => void): number;
  /** Forgets a callback registered with `registerCallback`. */
  unregisterCallback(id: number): void;
  /** Label of the window that shows this page. */
  readonly windowLabel: string;
  /** Label of the web view that shows this page. */
  readonly webviewLabel: string;
}

/** An event as the shell delivers it to a listener's callback. */
export interface EventMessage<T> {
  event: string;
  id: number;
  payload: T;
}
