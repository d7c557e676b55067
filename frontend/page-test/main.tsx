// The page over a scripted fake bridge, for the browser tests. The test sets `window.pageScenario`
// before the page loads and drives `window.fakeBridge` afterwards.
import { render } from 'preact';
import '../src/styles/theme.css';
import '../src/styles/base.css';
import '../src/styles/mc.css';
import '../src/styles/components.css';
import { installDragRegions } from '../src/bridge/dragRegions';
import { systemClock } from '../src/logic/clock';
import { createPage } from '../src/app/page';
import { AppShell } from '../src/app/AppShell';
import { FakeBridge } from '../test-support/fakeBridge';

type Outcome = { value?: unknown; error?: string };
/** One command's script: one answer, answers in turn (the last one repeated), or outcomes in turn. */
type Scripted = { value?: unknown; error?: string; values?: unknown[]; outcomes?: Outcome[]; hold?: boolean };

const scenario = ((window as any).pageScenario ?? {}) as Record<string, Scripted>;
const bridge = new FakeBridge();
for (const [command, script] of Object.entries(scenario)) {
  if (script.hold) bridge.hold(command);
  const queue: Outcome[] | null = script.outcomes
    ? [...script.outcomes]
    : script.values
      ? script.values.map((value) => ({ value }))
      : null;
  bridge.answer(command, () => {
    if (script.error !== undefined) throw script.error;
    const outcome = queue && queue.length > 0 ? (queue.length > 1 ? queue.shift()! : queue[0]) : script;
    if (outcome.error !== undefined) throw outcome.error;
    return outcome.value ?? null;
  });
}
(window as any).fakeBridge = bridge;

installDragRegions(document, bridge);
const page = createPage(bridge, systemClock, (on) => document.documentElement.classList.toggle('reduce-motion', on));
render(<AppShell page={page} />, document.getElementById('root')!);
