import { render } from 'preact';
import './styles/theme.css';
import './styles/base.css';
import './styles/mc.css';
import './styles/components.css';
import { installDragRegions } from './bridge/dragRegions';
import { nativeBridge } from './bridge/native';
import { systemClock } from './logic/clock';
import { createShell } from './logic/wire';
import { AppShell } from './ui/AppShell';

const bridge = nativeBridge();
installDragRegions(document, bridge);
const shell = createShell(bridge, systemClock, (on) =>
  document.documentElement.classList.toggle('reduce-motion', on),
);
render(<AppShell shell={shell} />, document.getElementById('root')!);
