// The description's layout in the real web view, for the window test: each description the back
// end gives is put into the page as `ProjectDescription` puts it (`descriptionNodes`, then
// `replaceChildren`) in a column as wide as the project page's, and timed until the frame that
// shows it has been drawn. The times go back to the test.
import '../src/styles/theme.css';
import '../src/styles/base.css';
import '../src/styles/mc.css';
import '../src/styles/components.css';
import '../src/screens/mods/mods.css';
import { nativeBridge } from '../src/bridge/native';
import { descriptionNodes } from '../src/screens/mods/safeHtml';

type LayoutCase = { name: string; html: string };
type Timing = { name: string; elements: number; buildMs: number; layoutMs: number; frameMs: number };

const nextFrame = () => new Promise<void>((resolve) => requestAnimationFrame(() => resolve()));

async function laidOut(column: HTMLElement, layoutCase: LayoutCase): Promise<Timing> {
  column.replaceChildren();
  await nextFrame();
  const start = performance.now();
  const nodes = descriptionNodes(layoutCase.html);
  const built = performance.now();
  column.replaceChildren(nodes);
  column.getBoundingClientRect();
  const placed = performance.now();
  // The frame that shows it, and the one after: the first drawn with the description.
  await nextFrame();
  await nextFrame();
  const drawn = performance.now();
  return {
    name: layoutCase.name,
    elements: column.getElementsByTagName('*').length,
    buildMs: Math.round(built - start),
    layoutMs: Math.round(placed - built),
    frameMs: Math.round(drawn - start),
  };
}

async function start() {
  const bridge = nativeBridge();
  const column = document.createElement('div');
  column.id = 'mod-description-body';
  column.className = 'project-description selectable';
  column.style.width = '800px';
  document.getElementById('root')!.append(column);
  const cases = (await bridge.invoke('layout_cases', {})) as LayoutCase[];
  const timings: Timing[] = [];
  for (const layoutCase of cases) {
    timings.push(await laidOut(column, layoutCase));
    await bridge.invoke('layout_timing', timings.at(-1)!);
  }
  await bridge.invoke('layout_report', { timings });
}

void start();
