import { SITE_ADDRESS } from '../../logic/site';

/**
 * The network's web site, fixed in the page (the same site as the default base of the back end's
 * feed; its override does not move these links), and the player-head image service.
 */
export const SITE_URL = SITE_ADDRESS;
export const BLOG_URL = `${SITE_URL}/blog`;
export const VOTE_URL = `${SITE_URL}/vote`;
export const HEAD_SERVICE_URL = 'https://minotar.net';

/** A voter's head, 48 pixels, straight from the image service. */
export function playerHeadUrl(player: string): string {
  return `${HEAD_SERVICE_URL}/helm/${encodeURIComponent(player)}/48.png`;
}

/** "3 mars": the day as a number and the month's full name, local time; unreadable text as is. */
export function newsDate(publishedAt: string): string {
  const date = new Date(publishedAt);
  if (Number.isNaN(date.getTime())) return publishedAt;
  return date.toLocaleDateString('fr-FR', { day: 'numeric', month: 'long' });
}
