import { defineConfig } from 'vitest/config';
import { pageDefines } from './page-defines.ts';

export default defineConfig({
  base: '/',
  define: pageDefines,
  build: {
    outDir: process.env.DAREDOVE_PAGE_OUT ?? 'dist',
    emptyOutDir: true,
    // One script module, and the 3D preview's (three.js and skinview3d, about 520 kB) loaded when a
    // preview is shown; small files (the Lilita One extended subset) are inlined by the default limit.
    modulePreload: false,
    chunkSizeWarningLimit: 600,
  },
  test: {
    include: ['tests/**/*.test.ts', 'tests/**/*.test.tsx'],
  },
});
