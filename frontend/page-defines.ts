// The values of the build that the page reads: the back end's endpoints of the network's site,
// its Discord invitation and the Modrinth web site.
export const pageDefines = {
  __DAREDOVE_SITE__: JSON.stringify(process.env.DAREDOVE_SITE || 'https://brisel.example'),
  __DAREDOVE_DISCORD_INVITE__: JSON.stringify(process.env.DAREDOVE_DISCORD_INVITE || 'https://discord.brisel.example'),
  __DAREDOVE_MODRINTH_SITE__: JSON.stringify(process.env.DAREDOVE_MODRINTH_SITE || 'https://modrinth.com/'),
};
