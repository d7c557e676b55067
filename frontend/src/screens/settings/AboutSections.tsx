import { DISCORD_INVITE, SITE_ADDRESS, siteDomain } from '../../logic/webAddresses';
import { SecondaryButton } from '../../ui/buttons';
import { SettingGroup, SwitchRow } from '../../ui/SettingGroup';
import { useHeld } from '../../ui/useHeld';
import type { SectionProps } from './sectionProps';
import { versionsLine } from './settingsModel';

export function IntegrationsSection({ settings, change }: SectionProps) {
  return (
    <>
      <SettingGroup
        title="Discord"
        hint="Tes amis Discord voient que tu joues à Brisel Games, depuis quand, et peuvent rejoindre le serveur Discord."
      >
        <SwitchRow
          id="discord-presence"
          label="Afficher mon activité sur Discord"
          hint="Statut « Joue à Brisel Games » avec la durée de la partie."
          checked={settings.discordPresence}
          onChange={(discordPresence) => change({ discordPresence })}
        />
      </SettingGroup>
      <SettingGroup
        title="Rapports de plantage"
        hint="Version du launcher, système et message d'erreur. Jamais ton mot de passe ni tes jetons de connexion."
      >
        <SwitchRow
          id="crash-reports"
          label="Envoyer les rapports à l'équipe Brisel Games"
          checked={settings.crashReports}
          onChange={(crashReports) => change({ crashReports })}
        />
      </SettingGroup>
    </>
  );
}

export function AboutSection({ page, facts }: SectionProps) {
  const { catalogue } = useHeld(page.shell);
  const versions = versionsLine(facts, catalogue);
  return (
    <>
      <SettingGroup title="Versions">
        <p class="settings-note">
          Brisel Daredove <span class="font-pixel about-version">{versions.daredove}</span> · Minecraft{' '}
          <span class="font-pixel about-version">{versions.minecraft}</span> · Fabric{' '}
          <span class="font-pixel about-version">{versions.fabric}</span>
        </p>
      </SettingGroup>
      <SettingGroup title="Aide" hint="Une question, un plantage, une suggestion.">
        <div class="help-links">
          <button type="button" class="mc-bevel action-button discord-button" onClick={() => page.shell.openLink(DISCORD_INVITE)}>
            <DiscordLogo /> Rejoindre le Discord
          </button>
          <SecondaryButton onClick={() => page.shell.openLink(SITE_ADDRESS)}>{siteDomain()}</SecondaryButton>
        </div>
      </SettingGroup>
    </>
  );
}

/** Discord's mark, drawn from simple shapes: a rounded controller face with two eyes. */
function DiscordLogo() {
  return (
    <svg width={16} height={16} viewBox="0 0 16 16" aria-hidden="true" fill="currentColor">
      <path d="M13.5 3.2A12.6 12.6 0 0 0 10.4 2.2l-.4.8a11.7 11.7 0 0 0-4 0l-.4-.8a12.6 12.6 0 0 0-3.1 1C.6 6.1.1 8.9.3 11.7a12.7 12.7 0 0 0 3.8 1.9l.8-1.3a8.2 8.2 0 0 1-1.3-.6l.3-.2a9 9 0 0 0 8.2 0l.3.2-1.3.6.8 1.3a12.7 12.7 0 0 0 3.8-1.9c.3-3.2-.5-6-2.2-8.5ZM5.6 10.1c-.8 0-1.4-.7-1.4-1.6s.6-1.6 1.4-1.6 1.4.7 1.4 1.6-.6 1.6-1.4 1.6Zm4.8 0c-.8 0-1.4-.7-1.4-1.6s.6-1.6 1.4-1.6 1.4.7 1.4 1.6-.6 1.6-1.4 1.6Z" />
    </svg>
  );
}
