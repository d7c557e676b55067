// The page over a scripted fake bridge, for the browser tests. The test sets `window.pageScenario`
// before the page loads and drives `window.fakeBridge` afterwards.
import { render } from 'preact';
import '../src/styles/theme.css';
import '../src/styles/base.css';
import '../src/styles/mc.css';
import '../src/styles/components.css';
import { installDragRegions } from '../src/bridge/dragRegions';
import { systemClock } from '../src/logic/clock';
import { createPage } from '../src/screens/page';
import { AppShell } from '../src/ui/AppShell';
import { FakeBridge } from '../test-support/fakeBridge';

type Scripted = { value?: unknown; error?: string; values?: unknown[]; hold?: boolean };

const scenario = ((window as any).pageScenario ?? {}) as Record<string, Scripted>;
const bridge = new FakeBridge();
for (const [command, script] of Object.entries(scenario)) {
  if (script.hold) bridge.hold(command);
  const queue = script.values ? [...script.values] : null;
  bridge.answer(command, () => {
    if (script.error !== undefined) throw script.error;
    if (queue) return queue.length > 1 ? queue.shift() : queue[0];
    return script.value ?? null;
  });
}
(window as any).fakeBridge = bridge;

installDragRegions(document, bridge);
const page = createPage(bridge, systemClock, (on) => document.documentElement.classList.toggle('reduce-motion', on));
render(<AppShell page={page} />, document.getElementById('root')!);
