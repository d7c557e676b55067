import type { Clock } from '../../logic/clock';

export const VOTE_TURN_MS = 4_000;

/**
 * The vote ticker's index: turns every 4 s when there are two votes or more and the system did
 * not ask for reduced motion when the rotation started; restarts whenever the count changes.
 */
export class VoteRotation {
  private timer: unknown = null;
  private count = 0;
  index = 0;

  constructor(
    private readonly clock: Clock,
    private readonly reducedMotion: () => boolean,
    private readonly onTurn: (index: number) => void,
  ) {}

  setCount(count: number): void {
    if (count === this.count) return;
    this.count = count;
    this.halt();
    if (count < 2 || this.reducedMotion()) return;
    const turn = () => {
      this.index = (this.index + 1) % this.count;
      this.onTurn(this.index);
      this.timer = this.clock.setTimeout(turn, VOTE_TURN_MS);
    };
    this.timer = this.clock.setTimeout(turn, VOTE_TURN_MS);
  }

  /** The vote shown: the one at the index modulo the number of votes. */
  shown<T>(votes: T[]): T | undefined {
    return votes.length === 0 ? undefined : votes[this.index % votes.length];
  }

  halt(): void {
    if (this.timer !== null) this.clock.clearTimeout(this.timer);
    this.timer = null;
  }
}

/** The system's reduced-motion preference, read at the moment it is asked. */
export function systemPrefersReducedMotion(): boolean {
  return globalThis.matchMedia?.('(prefers-reduced-motion: reduce)').matches ?? false;
}
