// The addresses the page links to, fixed when the page is built (the build passes the same values
// as the back end's endpoints); both configurations of the page read them from here.
export const buildValues = {
  __DAREDOVE_SITE__: JSON.stringify(process.env.DAREDOVE_SITE || 'https://brisel.example'),
  __DAREDOVE_DISCORD_INVITE__: JSON.stringify(process.env.DAREDOVE_DISCORD_INVITE || 'https://discord.brisel.example'),
};
