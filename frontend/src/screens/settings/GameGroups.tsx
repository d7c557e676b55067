import { RotateCcw } from 'lucide-preact';
import { SecondaryButton } from '../../ui/buttons';
import { SegmentedChoice } from '../../ui/SegmentedChoice';
import { SettingGroup, SwitchRow } from '../../ui/SettingGroup';
import { Slider } from '../../ui/Slider';
import { Switch } from '../../ui/Switch';
import type { SectionProps } from './sectionProps';
import { memoryBounds } from './settingsModel';

const ON_LAUNCH = [
  { value: 'keep', label: 'Laisser ouvert' },
  { value: 'minimize', label: 'Réduire' },
  { value: 'quit', label: 'Fermer' },
];

type GroupProps = Pick<SectionProps, 'settings' | 'change'>;
type GroupWithFactsProps = Pick<SectionProps, 'settings' | 'change' | 'facts'>;

/** The game's memory: automatic, or an amount within what the machine can spare. */
export function MemoryGroup({ settings, change, facts }: GroupWithFactsProps) {
  const { min, max } = memoryBounds(facts.totalMemoryGb);
  const amount = settings.memoryAuto ? facts.autoMemoryGb : settings.memoryGb;
  return (
    <SettingGroup
      title="Mémoire allouée"
      hint={`Ton ordinateur a ${facts.totalMemoryGb} Go de mémoire. Trop en donner au jeu ralentit le reste du système.`}
    >
      <div class="memory-row">
        <Switch
          id="memory-auto"
          checked={settings.memoryAuto}
          onChange={(memoryAuto) => change({ memoryAuto })}
          labelledBy="memory-auto-label"
        />
        <label for="memory-auto" id="memory-auto-label" class="switch-row-label">
          Automatique
        </label>
        <span class="memory-amount font-pixel">{amount} Go</span>
      </div>
      <Slider
        label="Mémoire allouée"
        min={min}
        max={max}
        step={1}
        value={[amount]}
        valueText={(gb) => `${gb} Go`}
        disabled={settings.memoryAuto}
        onChange={([memoryGb]) => change({ memoryGb })}
      />
    </SettingGroup>
  );
}

/** What the launcher does when the game starts, and whether the game starts full screen. */
export function LaunchGroup({ settings, change }: GroupProps) {
  return (
    <SettingGroup title="Au lancement du jeu">
      <SegmentedChoice
        label="Au lancement du jeu"
        value={settings.onLaunch}
        options={ON_LAUNCH}
        onChange={(onLaunch) => change({ onLaunch })}
      />
      <SwitchRow
        id="fullscreen"
        label="Lancer en plein écran"
        hint="Minecraft démarre en plein écran. Touche F11 en jeu."
        checked={settings.fullscreen}
        onChange={(fullscreen) => change({ fullscreen })}
      />
    </SettingGroup>
  );
}

/** Puts back the settings chosen for this machine. */
export function RecommendedGroup() {
  return (
    <SettingGroup
      title="Réglages recommandés"
      hint="Distance d'affichage, graphismes et mods de performance choisis pour ta machine."
    >
      <div>
        <SecondaryButton onClick={() => {}}>
          <RotateCcw size={16} /> Rétablir les réglages recommandés
        </SecondaryButton>
      </div>
      <p class="settings-small-note">
        Tes réglages actuels sont remplacés. Ton skin, tes serveurs et tes mondes ne changent pas.
      </p>
    </SettingGroup>
  );
}

/** The Java runtime in use and the extra Java arguments. */
export function AdvancedGroup({ settings, change, facts }: GroupWithFactsProps) {
  return (
    <SettingGroup title="Avancé" hint="À ne modifier que si l'équipe te le demande.">
      <p class="settings-note">
        {facts.java !== null ? (
          <>
            Java <span class="font-pixel java-version">{facts.java}</span>, installé et mis à jour par le launcher.
          </>
        ) : (
          'Java sera installé par le launcher au premier lancement du jeu.'
        )}
      </p>
      <label class="java-args">
        <span class="java-args-label">Arguments Java</span>
        <input
          type="text"
          class="java-args-input font-mono selectable"
          placeholder="Aucun"
          spellcheck={false}
          value={settings.javaArgs}
          onInput={(event) => change({ javaArgs: event.currentTarget.value })}
        />
      </label>
    </SettingGroup>
  );
}
