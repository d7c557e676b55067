import { Plus } from 'lucide-preact';
import { accountViews } from '../../logic/derive';
import { AccountHead } from '../../ui/AccountHead';
import { RemoveAccountButton } from '../../ui/AccountMenu';
import { SecondaryButton } from '../../ui/buttons';
import { SettingGroup, SwitchRow } from '../../ui/SettingGroup';
import { useHeld } from '../../ui/useHeld';
import type { SectionProps } from './sectionProps';

export function GeneralSection({ page, settings, change, hidden }: SectionProps) {
  const { stored } = useHeld(page.shell);
  const { shell } = page;
  return (
    <>
      <SettingGroup title="Comptes" hint="Chaque compte Microsoft doit posséder Minecraft: Java Edition.">
        <div class="settings-accounts">
          {accountViews(stored).map((account) => (
            <div key={account.profile.uuid} class="settings-account">
              <AccountHead skin={account.skin} size={28} />
              <span class="settings-account-name">{account.profile.name}</span>
              {account.active ? (
                <span class="active-account-pill">Compte actif</span>
              ) : (
                <button type="button" class="text-button use-account" onClick={() => void shell.makeMainAccount(account.profile.uuid)}>
                  Utiliser
                </button>
              )}
              <RemoveAccountButton name={account.profile.name} onRemove={() => void shell.dropAccount(account.profile.uuid)} />
            </div>
          ))}
        </div>
        <div>
          <SecondaryButton onClick={() => void shell.addAccount()}>
            <Plus size={16} /> Ajouter un compte
          </SecondaryButton>
        </div>
      </SettingGroup>
      <SettingGroup
        title="Démarrage et fermeture"
        hint="Le launcher reste disponible pour les notifications et les mises à jour, sans fenêtre ouverte."
      >
        {!hidden.includes('startWithSystem') && (
          <SwitchRow
            id="start-with-system"
            label="Démarrer avec l'ordinateur"
            hint="Réduit dans la zone de notification."
            checked={settings.startWithSystem}
            onChange={(startWithSystem) => change({ startWithSystem })}
          />
        )}
        <SwitchRow
          id="keep-in-tray"
          label="Rester dans la zone de notification à la fermeture"
          hint="« Quitter » se trouve dans le menu de l'icône."
          checked={settings.keepInTray}
          onChange={(keepInTray) => change({ keepInTray })}
        />
      </SettingGroup>
      {!hidden.includes('desktopNotifications') && (
        <SettingGroup title="Notifications" hint="Achats, niveau gagné, succès, annonces.">
          <SwitchRow
            id="system-notifications"
            label="Afficher les notifications sur le bureau"
            hint="Une bulle du système apparaît quand la fenêtre est fermée ou réduite."
            checked={settings.systemNotifications}
            onChange={(systemNotifications) => change({ systemNotifications })}
          />
        </SettingGroup>
      )}
      <SettingGroup title="Mises à jour" hint="Le launcher, Minecraft, Fabric et les mods suivent le serveur.">
        {hidden.includes('autoUpdate') ? (
          <p class="settings-note">
            Le Microsoft Store met à jour le launcher. Minecraft, Fabric et les mods se mettent à jour à chaque lancement.
          </p>
        ) : (
          <SwitchRow
            id="auto-update"
            label="Mettre à jour le launcher automatiquement"
            hint="Vérifiées et installées au démarrage du launcher. Sinon, la mise à jour t'est proposée."
            checked={settings.autoUpdate}
            onChange={(autoUpdate) => change({ autoUpdate })}
          />
        )}
      </SettingGroup>
    </>
  );
}
