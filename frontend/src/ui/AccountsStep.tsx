import { ArrowRight, Star } from 'lucide-preact';
import type { AccountView } from '../logic/derive';
import type { LoginState } from '../logic/state';
import { AccountHead } from './AccountHead';
import { PrimaryButton } from './buttons';
import { MicrosoftLogo } from './MicrosoftLogo';
import { OnboardingFrame } from './OnboardingFrame';

interface AccountsStepProps {
  standalone: boolean;
  steps: readonly string[];
  accounts: AccountView[];
  login: LoginState;
  onAdd(): void;
  onMakeMain(uuid: string): void;
  onRemove(uuid: string): void;
  onContinue(): void;
}

export function AccountsStep(props: AccountsStepProps) {
  const { accounts, login } = props;
  const empty = accounts.length === 0;
  const waiting = login.kind === 'waiting';
  const label = waiting
    ? 'Connexion dans ton navigateur…'
    : empty
      ? 'Se connecter avec Microsoft'
      : 'Ajouter un autre compte';
  return (
    <OnboardingFrame
      step={props.standalone ? undefined : 0}
      steps={props.steps}
      footer={
        <>
          <p class="footer-note">Tu pourras en ajouter ou en retirer plus tard dans les paramètres.</p>
          <PrimaryButton disabled={empty} onClick={props.onContinue}>
            Continuer
            <ArrowRight size={16} />
          </PrimaryButton>
        </>
      }
    >
      <div class="accounts-step">
        <h1 class="font-display accounts-heading">{empty ? 'Connecte-toi pour jouer' : 'Tes comptes Minecraft'}</h1>
        <p class="accounts-intro">
          Ajoute autant de comptes Microsoft que tu veux, chacun doit posséder Minecraft: Java Edition. Tu passeras de
          l'un à l'autre en un clic. La connexion se fait dans ton navigateur{'\u00a0'}: le launcher ne voit jamais ton
          mot de passe.
        </p>
        {!empty && (
          <ul class="accounts-list">
            {accounts.map((account) => (
              <li key={account.profile.uuid} class="account-line">
                <AccountHead skin={account.skin} size={32} />
                <span class="account-line-name">{account.profile.name}</span>
                {account.active ? (
                  <span class="main-badge">
                    <Star size={12} fill="currentColor" />
                    Compte principal
                  </span>
                ) : (
                  <button type="button" class="text-button make-main" onClick={() => props.onMakeMain(account.profile.uuid)}>
                    Définir comme principal
                  </button>
                )}
                <button type="button" class="text-button remove" onClick={() => props.onRemove(account.profile.uuid)}>
                  Retirer
                </button>
              </li>
            ))}
          </ul>
        )}
        <button
          type="button"
          class={`mc-bevel signin-button ${empty && !waiting ? 'light' : 'dark'}`}
          disabled={waiting}
          onClick={props.onAdd}
        >
          <MicrosoftLogo />
          <span>{label}</span>
        </button>
        <div class="signin-live" aria-live="polite">
          {waiting && <p class="signin-hint">Termine la connexion dans l'onglet qui vient de s'ouvrir, puis reviens ici.</p>}
          {login.kind === 'error' && <div class="signin-error">{login.message}</div>}
        </div>
      </div>
    </OnboardingFrame>
  );
}
