import { ArrowRight, Cpu, FolderInput, Users } from 'lucide-preact';
import type { ComponentChildren } from 'preact';
import {
  accountsBody,
  accountsTitle,
  doneHeading,
  type AccountView,
  type MachineSummary,
} from '../logic/derive';
import { PrimaryButton, SecondaryButton } from './buttons';
import { OnboardingFrame } from './OnboardingFrame';
import { Switch } from './Switch';

function SummaryRow({ icon, title, children }: { icon: ComponentChildren; title: string; children: ComponentChildren }) {
  return (
    <div class="summary-row">
      <span class="summary-icon">{icon}</span>
      <div>
        <p class="summary-title">{title}</p>
        <div class="summary-body">{children}</div>
      </div>
    </div>
  );
}

interface DoneStepProps {
  steps: readonly string[];
  accounts: AccountView[];
  imports: string[];
  machine: MachineSummary;
  crashReports: boolean;
  onCrashReports(on: boolean): void;
  onBack(): void;
  onStart(): void;
}

export function DoneStep(props: DoneStepProps) {
  return (
    <OnboardingFrame
      step={props.steps.length - 1}
      steps={props.steps}
      footer={
        <>
          <SecondaryButton onClick={props.onBack}>Retour</SecondaryButton>
          <PrimaryButton onClick={props.onStart}>
            Commencer
            <ArrowRight size={16} />
          </PrimaryButton>
        </>
      }
    >
      <div class="done-step">
        <h1 class="font-display done-heading">{doneHeading(props.accounts)}</h1>
        <div class="summary-rows">
          <SummaryRow icon={<Users size={18} />} title={accountsTitle(props.accounts)}>
            <p>{accountsBody(props.accounts)}</p>
          </SummaryRow>
          <SummaryRow icon={<FolderInput size={18} />} title="Importé">
            {props.imports.length === 0 ? <p>Rien, tu pars de zéro.</p> : props.imports.map((item) => <p key={item}>{item}</p>)}
          </SummaryRow>
          <SummaryRow icon={<Cpu size={18} />} title="Ton ordinateur">
            <p>
              {props.machine.summary}.{' '}
              <span class="font-pixel memory-figure">{props.machine.memoryGb}</span> Go de mémoire pour le jeu.
              Modifiable dans les paramètres.
            </p>
          </SummaryRow>
        </div>
        <div class="crash-optin">
          <Switch
            id="onboarding-crash"
            checked={props.crashReports}
            onChange={props.onCrashReports}
            labelledBy="onboarding-crash-label"
            describedBy="onboarding-crash-hint"
          />
          <label for="onboarding-crash">
            <span id="onboarding-crash-label" class="optin-label">
              Envoyer les rapports de plantage à l'équipe Brisel Games
            </span>
            <span id="onboarding-crash-hint" class="optin-hint">
              Version du launcher, système et message d'erreur. Jamais ton mot de passe ni tes jetons de connexion.
            </span>
          </label>
        </div>
      </div>
    </OnboardingFrame>
  );
}
