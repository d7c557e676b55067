import { defineConfig } from 'vite';

// Builds the page over the fake bridge for the browser tests.
export default defineConfig({
  root: 'page-test',
  base: '/',
  build: {
    outDir: process.env.DAREDOVE_PAGE_TEST_OUT ?? '../page-test-dist',
    emptyOutDir: true,
    modulePreload: false,
  },
});
