import { useEffect, useState } from 'preact/hooks';
import { accountViews, headTexture, machineSummary } from '../logic/derive';
import type { ShellController } from '../logic/shell';
import { ONBOARDING_STEPS, type ShellState } from '../logic/state';
import { AccountMenu } from './AccountMenu';
import { AccountsStep } from './AccountsStep';
import { SecondaryButton } from './buttons';
import { DoneStep } from './DoneStep';
import { ErrorAlert } from './ErrorAlert';
import { SideNav } from './SideNav';
import { SkinsTab } from './skins/SkinsTab';
import { TitleBar } from './TitleBar';

function useShellState(shell: ShellController): ShellState {
  const [state, setState] = useState(shell.state);
  useEffect(() => {
    const unsubscribe = shell.subscribe(setState);
    setState(shell.state);
    void shell.start();
    return () => {
      unsubscribe();
      void shell.stop();
    };
  }, [shell]);
  return state;
}

/** The page's root: shows the stage that the controller is in and hands the views their actions. */
export function AppShell({ shell }: { shell: ShellController }) {
  const state = useShellState(shell);
  const { stage, stored } = state;

  const windowActions = {
    maximized: state.maximized,
    onMinimize: () => shell.minimize(),
    onToggleMaximize: () => shell.toggleMaximize(),
    onClose: () => shell.close(),
  };

  if (stage === 'loading' || !stored?.settings) {
    // A failed store read would leave an empty, frameless window: show its text, a retry and the
    // window buttons instead.
    if (state.bootError === null) return <div class="loading-view" />;
    return (
      <div class="stage-column">
        <TitleBar {...windowActions} />
        <div class="loading-view">
          <div role="alert" class="boot-error mc-frame">
            <p>{state.bootError}</p>
            <SecondaryButton onClick={() => void shell.retryBoot()}>Réessayer</SecondaryButton>
          </div>
        </div>
      </div>
    );
  }

  const accounts = accountViews(stored);

  if (stage !== 'app') {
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

  const { profile } = state;
  return (
    <div class="stage-column">
      <TitleBar
        {...windowActions}
        session={profile ? { tab: state.tab, onTab: (tab) => shell.setTab(tab) } : undefined}
        account={
          profile && (
            <AccountMenu
              key={profile.uuid}
              profile={profile}
              skin={headTexture(profile, stored)}
              accounts={accounts}
              onUse={(uuid) => void shell.makeMainAccount(uuid)}
              onRemove={(uuid) => void shell.dropAccount(uuid)}
              onAdd={() => void shell.addAccount()}
              onManage={() => shell.manageAccounts()}
            />
          )
        }
      />
      <div class="app-row">
        <SideNav tab={state.tab} onTab={(tab) => shell.setTab(tab)} />
        <main class="tab-content" data-tab={state.tab}>
          {state.tab === 'skins' && (
            <SkinsTab profile={profile} settings={stored.settings} skins={state.skins} controller={shell.skins} />
          )}
        </main>
      </div>
      <div class="corner-stack">
        {state.error !== null && <ErrorAlert text={state.error} onClose={() => shell.clearError()} />}
      </div>
    </div>
  );
}
