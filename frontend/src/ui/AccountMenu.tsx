import { ChevronDown, UserCog, UserPlus, X } from 'lucide-preact';
import { useState } from 'preact/hooks';
import type { Profile } from '../bridge/records';
import type { AccountView } from '../logic/derive';
import { AccountHead } from './AccountHead';
import { Popover } from './Popover';

export function RemoveAccountButton({ name, onRemove }: { name: string; onRemove(): void }) {
  return (
    <button
      type="button"
      class="remove-account"
      aria-label={`Retirer ${name}`}
      title="Retirer ce compte"
      onClick={onRemove}
    >
      <X size={16} />
    </button>
  );
}

interface AccountMenuProps {
  profile: Profile;
  skin: string | null;
  accounts: AccountView[];
  onUse(uuid: string): void;
  onRemove(uuid: string): void;
  onAdd(): void;
  onManage(): void;
  // A browser sign-in is waiting: adding another account waits for it.
  signingIn?: boolean;
  defaultOpen?: boolean;
}

export function AccountMenu(props: AccountMenuProps) {
  const [open, setOpen] = useState(props.defaultOpen ?? false);
  const closeThen = (action: () => void) => () => {
    setOpen(false);
    action();
  };
  return (
    <Popover
      open={open}
      onOpenChange={setOpen}
      align="end"
      sideOffset={8}
      focusPanel
      label="Comptes"
      class="account-menu mc-frame"
      trigger={(wire) => (
        <button type="button" class="account-trigger" title="Comptes" {...wire}>
          <AccountHead skin={props.skin} size={24} />
          <span class="account-trigger-name">{props.profile.name}</span>
          <ChevronDown size={14} class="muted-icon" />
        </button>
      )}
    >
      <ul class="account-rows">
        {props.accounts.map((account) => (
          <li key={account.profile.uuid} class="account-row-item">
            {account.active ? (
              <div class="menu-row">
                <AccountHead skin={account.skin} size={28} />
                <span class="menu-row-name">{account.profile.name}</span>
                <span class="active-pill">Actif</span>
              </div>
            ) : (
              <button type="button" class="menu-row clickable" onClick={closeThen(() => props.onUse(account.profile.uuid))}>
                <AccountHead skin={account.skin} size={28} />
                <span class="menu-row-name">{account.profile.name}</span>
              </button>
            )}
            <RemoveAccountButton name={account.profile.name} onRemove={() => props.onRemove(account.profile.uuid)} />
          </li>
        ))}
      </ul>
      <div class="account-actions">
        <button
          type="button"
          class="menu-row clickable quiet"
          disabled={props.signingIn}
          onClick={closeThen(props.onAdd)}
        >
          <UserPlus size={18} />
          <span>{props.signingIn ? 'Connexion dans ton navigateur…' : 'Ajouter un compte'}</span>
        </button>
        <button type="button" class="menu-row clickable quiet" onClick={closeThen(props.onManage)}>
          <UserCog size={18} />
          <span>Gérer les comptes</span>
        </button>
      </div>
    </Popover>
  );
}
