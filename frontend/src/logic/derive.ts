import type { Profile, Settings, Stored, SystemInfo } from '../bridge/records';

export interface AccountView {
  profile: { uuid: string; name: string };
  skin: string | null;
  active: boolean;
}

export function accountViews(stored: Stored | null): AccountView[] {
  if (!stored) return [];
  return stored.accounts.map((account) => ({
    profile: { uuid: account.uuid, name: account.name },
    skin: account.skinUrl,
    active: account.uuid === stored.activeAccount,
  }));
}

/** The head texture of the account menu: the current profile's skin, else the active account's. */
export function headTexture(profile: Profile | null, stored: Stored | null): string | null {
  if (profile?.skin?.url) return profile.skin.url;
  const active = stored?.accounts.find((account) => account.uuid === stored.activeAccount);
  return active?.skinUrl ?? null;
}

export function skinAnimated(settings: Settings): boolean {
  return settings.animatedSkin && settings.animations !== 'reduced';
}

export interface MachineSummary {
  summary: string;
  memoryGb: number;
}

export function machineSummary(info: SystemInfo | null, settings: Settings): MachineSummary {
  return {
    summary: info ? `${info.totalMemoryGb} Go de mémoire` : 'Configuration détectée au premier lancement',
    memoryGb: settings.memoryAuto ? (info?.autoMemoryGb ?? 4) : settings.memoryGb,
  };
}

const NBSP = '\u00a0';

/** The account the summary greets: the first active one, else the first. */
export function featuredAccount(accounts: AccountView[]): AccountView | undefined {
  return accounts.find((account) => account.active) ?? accounts[0];
}

export function doneHeading(accounts: AccountView[]): string {
  const featured = featuredAccount(accounts);
  return featured ? `C'est prêt, ${featured.profile.name}${NBSP}!` : `C'est prêt${NBSP}!`;
}

export function accountsTitle(accounts: AccountView[]): string {
  return `${accounts.length} compte${accounts.length > 1 ? 's' : ''}`;
}

export function accountsBody(accounts: AccountView[]): string {
  return accounts.map((account) => account.profile.name + (account.active ? ' (principal)' : '')).join(', ');
}
