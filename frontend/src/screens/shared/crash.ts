/** A game that ended with a failure: kept by the home controller, shown by the crash dialog. */
export interface CrashInfo {
  code: number | null;
  /** The console's last lines when the game ended. */
  log: string;
}
