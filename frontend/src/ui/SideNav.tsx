import { House, Puzzle, Shirt, SquareTerminal } from 'lucide-preact';
import type { Tab } from '../logic/state';

const TABS = [
  { id: 'home', label: 'Accueil', Icon: House },
  { id: 'mods', label: 'Mods', Icon: Puzzle },
  { id: 'skins', label: 'Skins', Icon: Shirt },
  { id: 'console', label: 'Console', Icon: SquareTerminal },
] as const;

export function SideNav({ tab, onTab }: { tab: Tab; onTab(tab: Tab): void }) {
  return (
    <nav class="side-nav" aria-label="Sections">
      {TABS.map(({ id, label, Icon }) => (
        <button
          key={id}
          type="button"
          class="nav-button"
          aria-current={tab === id ? 'page' : undefined}
          onClick={() => onTab(id)}
        >
          <span class="mc-slot nav-slot">
            <Icon size={22} strokeWidth={2.25} />
          </span>
          <span class="nav-label">{label}</span>
        </button>
      ))}
    </nav>
  );
}
