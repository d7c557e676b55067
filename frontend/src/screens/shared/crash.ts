/** A game that ended with a failure: kept by the home controller, shown by the crash dialog. */
export interface CrashInfo {
  code: number | null;
  /** The console's last lines when the game ended. */
  log: string;
}

/** What Java prints when it refuses to start with the arguments it was given. */
const JVM_REFUSED = 'Could not create the Java Virtual Machine';
/** Java's lines that say which argument it refused. */
const JVM_REASONS = [
  /^Unrecognized VM option .*/m,
  /^Unrecognized option: .*/m,
  /^Improperly specified VM option .*/m,
  /^Invalid (?:initial|maximum) heap size: .*/m,
  /^Error: .*(?:requires|invalid|Invalid).*/m,
];

/**
 * Java's refusal of the Java arguments, when that is why the game ended at once: the line that
 * names the argument (or Java's own sentence when none does), else null.
 */
export function jvmRefusal(log: string): string | null {
  if (!log.includes(JVM_REFUSED)) return null;
  for (const reason of JVM_REASONS) {
    const found = log.match(reason);
    if (found) return found[0].trim();
  }
  return `Error: ${JVM_REFUSED}.`;
}
