import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import { pageDefines } from './page-defines.ts';

// Builds the same entry page with the fake bridge's entry module in place of the real one, for the
// browser tests.
export default defineConfig({
  base: '/',
  define: pageDefines,
  resolve: {
    alias: [{ find: /^\/src\/main\.tsx$/, replacement: fileURLToPath(new URL('./page-test/main.tsx', import.meta.url)) }],
  },
  build: {
    outDir: process.env.DAREDOVE_PAGE_TEST_OUT ?? 'page-test-dist',
    emptyOutDir: true,
    modulePreload: false,
  },
});
