import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import { pageDefines } from './page-defines.ts';

// Builds the entry page with the description layout test's module in place of the real one, for
// the window test that times the descriptions' layout in the real web view.
export default defineConfig({
  base: '/',
  define: pageDefines,
  resolve: {
    alias: [{ find: /^\/src\/main\.tsx$/, replacement: fileURLToPath(new URL('./layout-test/main.ts', import.meta.url)) }],
  },
  build: {
    outDir: process.env.DAREDOVE_LAYOUT_TEST_OUT ?? 'layout-test-dist',
    emptyOutDir: true,
    modulePreload: false,
  },
});
