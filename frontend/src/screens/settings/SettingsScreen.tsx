import { Gamepad2, HardDrive, Info, Palette, Plug, SlidersHorizontal } from 'lucide-preact';
import { useHeld } from '../../ui/useHeld';
import { useShown } from '../shared/useShown';
import { AboutSection, IntegrationsSection } from './AboutSections';
import { AppearanceSection, GameSection } from './GameSections';
import { GeneralSection } from './GeneralSection';
import type { SectionProps, SettingsPage } from './sectionProps';
import { hiddenControls, systemFacts, type SectionId } from './settingsModel';
import { StorageSection } from './StorageSection';
import './settings.css';

const SECTIONS: { id: SectionId; label: string; Icon: typeof Info; Body: (props: SectionProps) => preact.JSX.Element }[] = [
  { id: 'general', label: 'Générales', Icon: SlidersHorizontal, Body: GeneralSection },
  { id: 'appearance', label: 'Apparence', Icon: Palette, Body: AppearanceSection },
  { id: 'game', label: 'Jeu', Icon: Gamepad2, Body: GameSection },
  { id: 'storage', label: 'Stockage', Icon: HardDrive, Body: StorageSection },
  { id: 'integrations', label: 'Intégrations', Icon: Plug, Body: IntegrationsSection },
  { id: 'about', label: 'À propos', Icon: Info, Body: AboutSection },
];

/** The launcher's settings in six sections; every change is saved 300 ms after the last one. */
export function SettingsScreen({ page }: { page: SettingsPage }) {
  useShown(page.settings);
  const shell = useHeld(page.shell);
  const section = SECTIONS.find((entry) => entry.id === shell.settingsSection) ?? SECTIONS[0];
  const props: SectionProps = {
    page,
    settings: shell.stored!.settings,
    change: (change) => page.shell.changeSettings(change),
    facts: systemFacts(shell.systemInfo),
    hidden: hiddenControls(shell.systemInfo),
  };
  return (
    <div class="screen settings-screen">
      <aside class="settings-nav-column">
        <h1 class="font-display settings-title">Paramètres</h1>
        <nav class="settings-nav" aria-label="Paramètres">
          {SECTIONS.map(({ id, label, Icon }) => (
            <button
              key={id}
              type="button"
              class="settings-nav-button"
              aria-current={id === section.id ? 'page' : undefined}
              onClick={() => page.settings.showSection(id)}
            >
              <Icon size={16} /> {label}
            </button>
          ))}
        </nav>
      </aside>
      <div class="settings-content">
        <div class="settings-sections">
          <h2 class="font-display settings-section-title">{section.label}</h2>
          <section.Body {...props} />
        </div>
      </div>
    </div>
  );
}
