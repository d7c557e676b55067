import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

// Builds the same entry page with the fake bridge's entry module in place of the real one, for the
// browser tests.
export default defineConfig({
  base: '/',
  // The network's site and Discord invitation, values of the build (the back end's endpoints).
  define: {
    __DAREDOVE_SITE__: JSON.stringify(process.env.DAREDOVE_SITE || 'https://brisel.example'),
    __DAREDOVE_DISCORD_INVITE__: JSON.stringify(process.env.DAREDOVE_DISCORD_INVITE || 'https://discord.brisel.example'),
  },
  resolve: {
    alias: [{ find: /^\/src\/main\.tsx$/, replacement: fileURLToPath(new URL('./page-test/main.tsx', import.meta.url)) }],
  },
  build: {
    outDir: process.env.DAREDOVE_PAGE_TEST_OUT ?? 'page-test-dist',
    emptyOutDir: true,
    modulePreload: false,
  },
});
