// The page's layer check: on small page trees with one fault each, and on the page itself.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, describe, it } from 'node:test';
import { checkPageLayers, loadTypeScript } from './check-page-layers.mjs';

const ts = loadTypeScript();
const pageSrc = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../frontend/src');

/** A page whose every layer imports the ones below it, in each form an import can take. */
const SOUND_PAGE = {
  'assets/logo.webp': '',
  'styles/base.css': '',
  'vite-env.d.ts': 'declare const __SITE__: string;\n',
  'bridge/api.ts': 'export const api = 1;\n',
  'logic/state.ts': "import { api } from '../bridge/api';\nexport type Tab = 'home';\nexport const start = api;\n",
  'ui/Button.tsx':
    "import type { Tab } from '../logic/state';\nimport logo from '../assets/logo.webp';\n" +
    "export const Button = (props: { tab: Tab }) => <button>l'accueil {logo}{props.tab}</button>;\n",
  'screens/shared/context.ts': "import type {\n  Tab,\n} from '../../logic/state';\nexport type Context = { tab: Tab };\n",
  'screens/home/HomeScreen.tsx':
    "import { Button } from '../../ui/Button';\nimport type { Context } from '../shared/context';\n" +
    "import './home.css';\nexport { homeModel } from './homeModel';\n" +
    "export const HomeScreen = (props: { context: Context }) => <Button tab={props.context.tab} />;\n" +
    "export const later = () => import('./HomePreview');\n",
  'screens/home/homeModel.ts': '// import { page } from "../../app/page";\nexport const homeModel = "import(\'../../app/page\')";\n',
  'screens/home/HomePreview.tsx': 'export const HomePreview = () => null;\n',
  'screens/home/home.css': '',
  'screens/online/OnlineController.ts': "import type { Context } from '../shared/context';\nexport type Online = Context;\n",
  'app/page.ts':
    "import { HomeScreen } from '../screens/home/HomeScreen';\nimport type { Online } from '../screens/online/OnlineController';\n" +
    'export const page = { HomeScreen, online: null as Online | null };\n',
  'main.tsx': "import './styles/base.css';\nimport { page } from './app/page';\nexport default page;\n",
};

const CASES = [
  { name: 'a sound page', files: {}, faults: [] },
  {
    name: 'a view importing a screen',
    files: { 'ui/Shell.tsx': "import { HomeScreen } from '../screens/home/HomeScreen';\nexport const Shell = HomeScreen;\n" },
    faults: ['ui/Shell.tsx:1: ui imports screens/home/HomeScreen.tsx, of the higher layer screens'],
  },
  {
    name: 'a type imported from a higher layer, over several lines',
    files: { 'logic/holder.ts': "import type {\n  Context,\n} from '../screens/shared/context';\nexport type Held = Context;\n" },
    faults: ['logic/holder.ts:3: logic imports screens/shared/context.ts, of the higher layer shared screen model'],
  },
  {
    name: 'a re-export and a dynamic import from the assembly',
    files: {
      'screens/online/VoteTicker.tsx':
        "export { page } from '../../app/page';\nexport const load = () => import('../../app/page');\n",
    },
    faults: [
      'screens/online/VoteTicker.tsx:1: screens imports app/page.ts, of the higher layer app',
      'screens/online/VoteTicker.tsx:2: screens imports app/page.ts, of the higher layer app',
    ],
  },
  {
    name: 'a type named by import() in a type',
    files: { 'bridge/events.ts': "export type Shown = import('../logic/state').Tab;\n" },
    faults: ['bridge/events.ts:1: bridge imports logic/state.ts, of the higher layer logic'],
  },
  {
    name: 'one screen reaching into another',
    files: { 'screens/home/homeFeed.ts': "import type { Online } from '../online/OnlineController';\nexport type Feed = Online;\n" },
    faults: ['screens/home/homeFeed.ts:1: screens/home imports screens/online/OnlineController.ts, of its sibling screens/online'],
  },
  {
    name: 'a circle inside one folder',
    files: {
      'screens/home/homeModel.ts': "import { HomeScreen } from './HomeScreen';\nexport const homeModel = HomeScreen;\n",
    },
    faults: ['circle: screens/home/HomeScreen.tsx -> screens/home/homeModel.ts -> screens/home/HomeScreen.tsx'],
  },
  {
    name: 'a file importing itself',
    files: { 'logic/clock.ts': "export * from './clock';\n" },
    faults: ['circle: logic/clock.ts -> logic/clock.ts'],
  },
  {
    name: 'files outside the layers and an import of nothing',
    files: {
      'extra/tool.ts': 'export const tool = 1;\n',
      'screens/page.ts': 'export const page = 1;\n',
      'ui/Gone.tsx': "import { gone } from './Missing';\nexport const Gone = gone;\n",
    },
    faults: [
      "extra/tool.ts: stands in no layer",
      "screens/page.ts: stands in no screen's folder",
      "ui/Gone.tsx:1: './Missing' names no file",
    ],
  },
];

describe('the page layer check', () => {
  const root = mkdtempSync(path.join(tmpdir(), 'page-layers-'));
  after(() => rmSync(root, { recursive: true, force: true }));

  CASES.forEach(({ name, files, faults }, index) => {
    it(`finds ${faults.length === 0 ? 'nothing in' : 'the fault of'} ${name}`, () => {
      const src = path.join(root, String(index));
      for (const [file, text] of Object.entries({ ...SOUND_PAGE, ...files })) {
        mkdirSync(path.dirname(path.join(src, file)), { recursive: true });
        writeFileSync(path.join(src, file), text);
      }
      assert.deepEqual(checkPageLayers(src, ts).sort(), [...faults].sort());
    });
  });

  it('finds nothing in the page itself', () => {
    assert.deepEqual(checkPageLayers(pageSrc, ts), []);
  });
});
