import type { ShellController, ShellDeps } from '../../logic/shell';

/** What a screen's controller is built with: the page's outside world and the root controller. */
export interface ScreenContext {
  deps: ShellDeps;
  shell: ShellController;
}

/**
 * A controller lives as long as the page. `start` runs once at boot (subscriptions, timers that run
 * whatever the stage); `stop` releases them. `enter` and `leave` follow its screen being shown.
 */
export interface ScreenLifetime {
  start?(): void;
  stop?(): Promise<void> | void;
  enter?(): void;
  leave?(): void;
}
