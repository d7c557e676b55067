import { ArrowLeftRight, Check, TriangleAlert } from 'lucide-preact';
import { PopoverList } from '../../ui/PopoverList';
import { arrowsChoose, tabStop } from '../../ui/rovingFocus';
import { versionAvailability, type VersionChoice } from './homeModel';

const UNJOINABLE = 'Ne peut pas rejoindre Brisel Games';

/** The version trigger beside the play button and its popover of versions. */
export function VersionPicker({
  versions,
  selected,
  defaultOpen,
}: {
  versions: VersionChoice[];
  selected: VersionChoice;
  defaultOpen?: boolean;
}) {
  return (
    <PopoverList
      label="Version de Minecraft"
      class="version-popover mc-frame"
      sideOffset={16}
      defaultOpen={defaultOpen}
      button={{
        class: 'version-trigger',
        label: `Version de Minecraft : ${selected.id}. Changer`,
        title: 'Changer de version',
        content: (
          <>
            <ArrowLeftRight size={28} />
            {!selected.joinable && (
              <span class="version-warning" role="img" aria-label={UNJOINABLE}>
                <TriangleAlert size={14} />
              </span>
            )}
          </>
        ),
      }}
    >
      <div class="version-header font-display">Version de Minecraft</div>
      <div class="version-list" role="radiogroup" aria-label="Version de Minecraft" onKeyDown={arrowsChoose('radio')}>
        {versions.map((version, index) => {
          const checked = version.id === selected.id;
          return (
            <button
              key={version.id}
              type="button"
              role="radio"
              aria-checked={checked}
              tabIndex={tabStop(checked, index, !versions.some((v) => v.id === selected.id))}
              class="version-entry"
              // The home screen offers one version: choosing keeps it and the popover stays open.
              onClick={() => {}}
            >
              <span class="version-radio" data-checked={checked}>
                {checked && <Check size={12} strokeWidth={3} />}
              </span>
              <span class="version-texts">
                <span class="version-title">
                  <span class="font-pixel version-id">{version.id}</span>
                  <span class="version-loader">{version.loader}</span>
                  {version.server && <span class="version-server-pill">Version du serveur</span>}
                </span>
                {!version.joinable && (
                  <span class="version-unjoinable">
                    <TriangleAlert size={12} /> {UNJOINABLE}
                  </span>
                )}
                <span class="version-availability">{versionAvailability(version)}</span>
              </span>
            </button>
          );
        })}
      </div>
      <p class="version-footer">
        Brisel Games passe à la version suivante en une fois : le launcher te la propose alors d'office. Une autre
        version sert à jouer en solo ou sur d'autres serveurs.
      </p>
    </PopoverList>
  );
}
