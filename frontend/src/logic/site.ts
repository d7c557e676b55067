/** The network's web site (its `/vote` and `/blog` pages too) and its Discord invitation. */
export const SITE_ADDRESS: string = __DAREDOVE_SITE__;
export const DISCORD_INVITE: string = __DAREDOVE_DISCORD_INVITE__;
/** The Modrinth web site's root, where a project's page is /mod/ followed by its slug. */
export const MODRINTH_SITE: string = __DAREDOVE_MODRINTH_SITE__;

/** The site's domain name, the label of its link. */
export function siteDomain(address: string = SITE_ADDRESS): string {
  try {
    return new URL(address).hostname;
  } catch {
    return address;
  }
}
