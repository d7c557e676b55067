import type { Stored } from '../bridge/records';
import { accountViews, machineSummary } from '../logic/derive';
import type { ShellController } from '../logic/shell';
import { ONBOARDING_STEPS, type ShellState } from '../logic/state';
import { AccountsStep } from '../ui/AccountsStep';
import { DoneStep } from '../ui/DoneStep';
import { TitleBar } from '../ui/TitleBar';
import type { WindowActions } from './windowActions';

interface OnboardingStageProps {
  shell: ShellController;
  state: ShellState;
  stored: Stored;
  windowActions: WindowActions;
}

/** The first run's steps (accounts, then the summary), and the sign-in step with no account left. */
export function OnboardingStage({ shell, state, stored, windowActions }: OnboardingStageProps) {
  const { stage } = state;
  const accounts = accountViews(stored);
  return (
    <div class="stage-column">
      <TitleBar {...windowActions} />
      {stage === 'onboarding-done' ? (
        <DoneStep
          steps={ONBOARDING_STEPS}
          accounts={accounts}
          imports={[]}
          machine={machineSummary(state.systemInfo, stored.settings)}
          crashReports={stored.settings.crashReports}
          onCrashReports={(crashReports) => shell.changeSettings({ crashReports })}
          onBack={() => shell.backToAccounts()}
          onStart={() => void shell.startFromSummary()}
        />
      ) : (
        <AccountsStep
          standalone={stage === 'signin'}
          steps={ONBOARDING_STEPS}
          accounts={accounts}
          login={state.login}
          onAdd={() => void shell.addAccount()}
          onMakeMain={(uuid) => void shell.makeMainAccount(uuid)}
          onRemove={(uuid) => void shell.dropAccount(uuid)}
          onContinue={() => void shell.continueFromAccounts()}
        />
      )}
    </div>
  );
}
