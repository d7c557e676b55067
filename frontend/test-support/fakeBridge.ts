import type { Bridge, EventMessage, EventTarget, InvokeArgs, InvokeOptions } from '../src/bridge/types';

export interface RecordedCall {
  command: string;
  args: InvokeArgs | undefined;
  headers: Record<string, string> | undefined;
}

type Answer = (args: any) => unknown;

interface Held {
  resolve(value: unknown): void;
  reject(error: unknown): void;
}

/**
 * A stand-in for the shell's bridge: records every call, answers from a table of handlers
 * (a handler that throws rejects the call with what it threw), can hold calls back until a test
 * settles them, and delivers events to the page's registered listeners.
 */
export class FakeBridge implements Bridge {
  readonly windowLabel = 'main';
  readonly webviewLabel = 'main';
  readonly resizeEvent = 'window-resized';
  readonly calls: RecordedCall[] = [];
  private readonly answers = new Map<string, Answer>();
  private readonly held = new Map<string, Held[]>();
  private readonly holding = new Set<string>();
  private readonly callbacks = new Map<number, (message: unknown) => void>();
  private readonly listeners = new Map<number, { event: string; handler: number }>();
  private nextId = 1;

  constructor(answers: Record<string, Answer> = {}) {
    for (const [command, answer] of Object.entries(answers)) this.answers.set(command, answer);
    this.answers.set('plugin:event|listen', (args) => {
      const id = this.nextId++;
      this.listeners.set(id, { event: args.event, handler: args.handler });
      return id;
    });
    this.answers.set('plugin:event|unlisten', (args) => {
      this.listeners.delete(args.eventId);
      return null;
    });
  }

  answer(command: string, answer: Answer): this {
    this.answers.set(command, answer);
    return this;
  }

  /** Keeps the next calls of `command` pending until `settle` is called. */
  hold(command: string): this {
    this.holding.add(command);
    return this;
  }

  settle(command: string, outcome: { value?: unknown; error?: unknown }): void {
    const pending = this.held.get(command)?.shift();
    if (!pending) throw new Error(`no pending call of ${command}`);
    if ('error' in outcome) pending.reject(outcome.error);
    else pending.resolve(outcome.value ?? null);
  }

  invoke(command: string, args?: InvokeArgs, options?: InvokeOptions): Promise<unknown> {
    this.calls.push({ command, args, headers: options?.headers });
    if (this.holding.has(command)) {
      return new Promise((resolve, reject) => {
        const list = this.held.get(command) ?? [];
        list.push({ resolve, reject });
        this.held.set(command, list);
      });
    }
    const answer = this.answers.get(command);
    if (!answer) return Promise.resolve(null);
    try {
      return Promise.resolve(answer(args));
    } catch (error) {
      return Promise.reject(error);
    }
  }

  async listen<T>(
    event: string,
    handler: (message: EventMessage<T>) => void,
    options?: { target?: EventTarget },
  ): Promise<() => Promise<void>> {
    const callback = this.nextId++;
    this.callbacks.set(callback, handler as (message: unknown) => void);
    let eventId: unknown;
    try {
      eventId = await this.invoke('plugin:event|listen', {
        event,
        target: options?.target ?? { kind: 'Any' },
        handler: callback,
      });
    } catch (error) {
      this.callbacks.delete(callback);
      throw error;
    }
    return async () => {
      this.callbacks.delete(callback);
      await this.invoke('plugin:event|unlisten', { event, eventId });
    };
  }

  /** Delivers an event to every listener subscribed to it. */
  emit(event: string, payload: unknown): void {
    for (const [id, listener] of [...this.listeners]) {
      if (listener.event !== event) continue;
      this.callbacks.get(listener.handler)?.({ event, id, payload });
    }
  }

  commands(): string[] {
    return this.calls.map((call) => call.command);
  }

  callsOf(command: string): RecordedCall[] {
    return this.calls.filter((call) => call.command === command);
  }
}
