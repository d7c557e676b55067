/// <reference types="vite/client" />

/** The network's web site, a value of the build. */
declare const __DAREDOVE_SITE__: string;
/** The network's Discord invitation, a value of the build. */
declare const __DAREDOVE_DISCORD_INVITE__: string;
/** The Modrinth web site's root, ending in "/", a value of the build. */
declare const __DAREDOVE_MODRINTH_SITE__: string;
