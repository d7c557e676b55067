import { defineConfig } from 'vitest/config';
import { pageDefines } from './page-defines.ts';

export default defineConfig({
  base: '/',
  define: pageDefines,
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
