import { SegmentedChoice } from '../../ui/SegmentedChoice';
import { SettingGroup, SwitchRow } from '../../ui/SettingGroup';
import { AdvancedGroup, LaunchGroup, MemoryGroup, RecommendedGroup } from './GameGroups';
import type { SectionProps } from './sectionProps';

const SCALES = [90, 100, 110, 125].map((value) => ({ value, label: `${value} %` }));
const ANIMATIONS = [
  { value: 'system', label: 'Comme le système' },
  { value: 'reduced', label: 'Réduites' },
];

export function AppearanceSection({ settings, change }: SectionProps) {
  return (
    <>
      <SettingGroup title="Taille de l'interface" hint="Agrandit ou réduit les textes et les boutons du launcher.">
        <SegmentedChoice label="Taille de l'interface" value={settings.scale} options={SCALES} onChange={(scale) => change({ scale })} />
      </SettingGroup>
      <SettingGroup title="Animations" hint="« Réduites » fige les effets de défilement, de fondu et le skin animé.">
        <SegmentedChoice
          label="Animations"
          value={settings.animations}
          options={ANIMATIONS}
          onChange={(animations) => change({ animations })}
        />
      </SettingGroup>
      <SettingGroup title="Accueil">
        <SwitchRow
          id="animated-skin"
          label="Skin animé"
          hint="Ton skin respire et bouge légèrement à côté du bouton Jouer."
          checked={settings.animatedSkin}
          onChange={(animatedSkin) => change({ animatedSkin })}
        />
        <SwitchRow
          id="show-votes"
          label="Afficher les derniers votes"
          hint="La pastille « Pseudo a voté pour le serveur » dans la barre du haut."
          checked={settings.showVotes}
          onChange={(showVotes) => change({ showVotes })}
        />
      </SettingGroup>
    </>
  );
}

export function GameSection({ settings, change, facts, hidden }: SectionProps) {
  return (
    <>
      <MemoryGroup settings={settings} change={change} facts={facts} />
      <LaunchGroup settings={settings} change={change} />
      {!hidden.includes('recommended') && <RecommendedGroup />}
      <AdvancedGroup settings={settings} change={change} facts={facts} />
    </>
  );
}
