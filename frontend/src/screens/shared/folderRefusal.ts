/**
 * What the page says when the desktop did not open a folder: the system's refusal is in English
 * (GIO's "No application is registered…"), so the player reads this instead, with a way on.
 */
export function folderRefusal(folder: string): string {
  return `Ton bureau n'a pas ouvert ${folder} : aucune application ne s'en est chargée. Tu peux l'ouvrir toi-même depuis ton gestionnaire de fichiers.`;
}
