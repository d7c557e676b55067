/**
 * A piece of page state that views subscribe to. Every change replaces the value as a whole, so a
 * view never sees a half-applied answer; once stopped, late answers change nothing.
 */
export class StateHolder<S> {
  private current: S;
  private readonly listeners = new Set<(state: S) => void>();
  private halted = false;

  constructor(initial: S) {
    this.current = initial;
  }

  get state(): S {
    return this.current;
  }

  subscribe(listener: (state: S) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  protected get stopped(): boolean {
    return this.halted;
  }

  protected halt(): void {
    this.halted = true;
  }

  protected set(patch: Partial<S>): void {
    this.replace({ ...this.current, ...patch });
  }

  /** Puts a whole new value in place, keeping its identity. */
  protected replace(state: S): void {
    if (this.halted) return;
    this.current = state;
    for (const listener of this.listeners) listener(this.current);
  }
}
