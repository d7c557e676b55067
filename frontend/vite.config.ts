import { defineConfig } from 'vitest/config';

export default defineConfig({
  base: '/',
  // The network's site and Discord invitation, values of the build (the back end's endpoints).
  define: {
    __DAREDOVE_SITE__: JSON.stringify(process.env.DAREDOVE_SITE || 'https://brisel.example'),
    __DAREDOVE_DISCORD_INVITE__: JSON.stringify(process.env.DAREDOVE_DISCORD_INVITE || 'https://discord.brisel.example'),
  },
  build: {
    outDir: process.env.DAREDOVE_PAGE_OUT ?? 'dist',
    emptyOutDir: true,
    // One script module; small files (the Lilita One extended subset) are inlined by the default limit.
    modulePreload: false,
  },
  test: {
    include: ['tests/**/*.test.ts', 'tests/**/*.test.tsx'],
  },
});
