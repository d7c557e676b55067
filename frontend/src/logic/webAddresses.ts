// The web addresses the page opens or shows, fixed when the page is built.

/**
 * The network's web site with its `/blog` and `/vote` pages (the same site as the default base of
 * the back end's feed; its override does not move these links), and its Discord invitation.
 */
export const SITE_ADDRESS: string = __DAREDOVE_SITE__;
export const BLOG_URL = `${SITE_ADDRESS}/blog`;
export const VOTE_URL = `${SITE_ADDRESS}/vote`;
export const DISCORD_INVITE: string = __DAREDOVE_DISCORD_INVITE__;
/** The Modrinth web site's root, where a project's page is /mod/ followed by its slug. */
export const MODRINTH_SITE: string = __DAREDOVE_MODRINTH_SITE__;
/** The player-head image service. */
export const HEAD_SERVICE_URL = 'https://minotar.net';

/** The site's domain name, the label of its link. */
export function siteDomain(address: string = SITE_ADDRESS): string {
  try {
    return new URL(address).hostname;
  } catch {
    return address;
  }
}

/** A voter's head, 48 pixels, straight from the image service. */
export function playerHeadUrl(player: string): string {
  return `${HEAD_SERVICE_URL}/helm/${encodeURIComponent(player)}/48.png`;
}
