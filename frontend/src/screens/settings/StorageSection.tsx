import { FolderOpen, Trash2 } from 'lucide-preact';
import { SecondaryButton } from '../../ui/buttons';
import { SettingGroup } from '../../ui/SettingGroup';
import { useHeld } from '../../ui/useHeld';
import type { SectionProps } from './sectionProps';
import { formatSize, storageBarLabel, storageFigures } from './settingsModel';

export function StorageSection({ page, hidden }: SectionProps) {
  const { storage } = useHeld(page.settings);
  const figures = storageFigures(storage);
  return (
    <>
      <SettingGroup title="Espace utilisé" hint="Tout ce que le launcher garde sur ton disque.">
        <p class="storage-total font-display">{formatSize(figures.total)}</p>
        <div class="storage-bar" role="img" aria-label={storageBarLabel(figures)}>
          {figures.parts.map((part) => (
            <span
              key={part.id}
              class="storage-segment"
              style={{ flex: `${(part.bytes / figures.total) * 100} 1 0%`, background: part.color }}
            />
          ))}
        </div>
        <ul class="storage-legend">
          {figures.parts.map((part) => (
            <li key={part.id}>
              <span class="storage-swatch" style={{ background: part.color }} />
              <span class="storage-texts">
                <span class="storage-label">{part.label}</span>
                <span class="storage-size font-pixel">{formatSize(part.bytes)}</span>
              </span>
            </li>
          ))}
        </ul>
      </SettingGroup>
      <SettingGroup
        title="Libérer de l'espace"
        hint="Journaux anciens, versions de Minecraft et de Java qui ne servent plus. Tes mondes et tes captures ne sont jamais touchés."
      >
        <div>
          <SecondaryButton disabled={figures.reclaimable <= 0} onClick={() => void page.settings.cleanStorage()}>
            <Trash2 size={16} />
            {figures.reclaimable > 0 ? `Nettoyer (${formatSize(figures.reclaimable)})` : 'Rien à nettoyer'}
          </SecondaryButton>
        </div>
      </SettingGroup>
      <SettingGroup
        title="Dossier du jeu"
        hint="Mondes, captures d'écran, options et journaux. Séparé de ton dossier .minecraft."
      >
        <div class="game-dir font-mono selectable" title={figures.gameDir}>
          {figures.gameDir}
        </div>
        <div class="game-dir-actions">
          <SecondaryButton onClick={() => page.settings.openGameDir()}>
            <FolderOpen size={16} /> Ouvrir le dossier
          </SecondaryButton>
          {!hidden.includes('changeGameDir') && <SecondaryButton onClick={() => {}}>Changer…</SecondaryButton>}
        </div>
        {!hidden.includes('changeGameDir') && (
          <p class="settings-small-note">
            Changer de dossier déplace les fichiers : l'opération peut durer plusieurs minutes.
          </p>
        )}
      </SettingGroup>
    </>
  );
}
