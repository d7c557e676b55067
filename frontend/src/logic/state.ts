import type {
  Manifest,
  Profile,
  SkinListing,
  Stored,
  SystemInfo,
} from '../bridge/records';

export type Stage = 'loading' | 'onboarding-accounts' | 'onboarding-done' | 'signin' | 'app';
export type Tab = 'home' | 'mods' | 'skins' | 'console' | 'settings';

export type LoginState = { kind: 'idle' } | { kind: 'waiting' } | { kind: 'error'; message: string };

export interface ShellState {
  stage: Stage;
  /** Text of a failed store read at start, shown on the loading view with a retry. */
  bootError: string | null;
  stored: Stored | null;
  profile: Profile | null;
  login: LoginState;
  error: string | null;
  /** The text of the last failed catalogue request, until one succeeds; the alert offers a retry while it shows it. */
  catalogueFailure: string | null;
  tab: Tab;
  settingsSection: string;
  modsView: 'catalogue' | 'personal';
  catalogue: Manifest | null;
  systemInfo: SystemInfo | null;
  skins: SkinListing;
  maximized: boolean;
}

export const ONBOARDING_STEPS = ['Comptes', 'Terminé'] as const;
export const SETTINGS_SAVE_DELAY_MS = 300;

export const initialState: ShellState = {
  stage: 'loading',
  bootError: null,
  stored: null,
  profile: null,
  login: { kind: 'idle' },
  error: null,
  catalogueFailure: null,
  tab: 'home',
  settingsSection: 'general',
  modsView: 'catalogue',
  catalogue: null,
  systemInfo: null,
  skins: { library: [], defaults: [] },
  maximized: false,
};

/** The standard string conversion of a rejection, shown unchanged. */
export function errorText(error: unknown): string {
  return String(error);
}
