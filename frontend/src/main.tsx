import { render } from 'preact';
import './styles/theme.css';
import './styles/base.css';
import './styles/mc.css';
import './styles/components.css';
import { installDragRegions } from './bridge/dragRegions';
import { nativeBridge } from './bridge/native';
import { systemClock } from './logic/clock';
import { createPage } from './app/page';
import { AppShell } from './app/AppShell';

const bridge = nativeBridge();
installDragRegions(document, bridge);
const page = createPage(bridge, systemClock, (on) => document.documentElement.classList.toggle('reduce-motion', on));
render(<AppShell page={page} />, document.getElementById('root')!);
