import { useEffect } from 'preact/hooks';
import { accountViews, headTexture, machineSummary } from '../logic/derive';
import { ONBOARDING_STEPS } from '../logic/state';
import { CrashDialog } from '../screens/overlays/CrashDialog';
import { NotificationsPanel } from '../screens/overlays/NotificationsPanel';
import { UpdateToast } from '../screens/overlays/UpdateToast';
import { VoteTicker } from '../screens/online/VoteTicker';
import { SkinEditorLayer } from '../screens/skins/SkinEditorLayer';
import { AccountMenu } from '../ui/AccountMenu';
import { AccountsStep } from '../ui/AccountsStep';
import { SecondaryButton } from '../ui/buttons';
import { DoneStep } from '../ui/DoneStep';
import { ErrorAlert } from '../ui/ErrorAlert';
import { SideNav } from '../ui/SideNav';
import { TitleBar } from '../ui/TitleBar';
import { useHeld } from '../ui/useHeld';
import { startPage, stopPage, type Page } from './page';
import { TabScreen } from './routes';

/** Starts the page's controllers with the root component and stops them with it. */
function usePage(page: Page): void {
  useEffect(() => {
    void startPage(page);
    return () => void stopPage(page);
  }, [page]);
}

const NO_NOTIFICATIONS: never[] = [];

/** The page's root: shows the stage that the controller is in and hands the views their actions. */
export function AppShell({ page }: { page: Page }) {
  usePage(page);
  const { shell } = page;
  const state = useHeld(shell);
  const { crash } = useHeld(page.home);
  const { offer } = useHeld(page.update);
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
        activity={<VoteTicker page={page} />}
        notifications={profile && <NotificationsPanel items={NO_NOTIFICATIONS} onOpen={() => {}} onReadAll={() => {}} />}
        account={
          profile && (
            <AccountMenu
              profile={profile}
              skin={headTexture(profile, stored)}
              accounts={accounts}
              onUse={(uuid) => void shell.makeMainAccount(uuid)}
              onRemove={(uuid) => void shell.dropAccount(uuid)}
              onAdd={() => void shell.addAccount()}
              onManage={() => shell.manageAccounts()}
              signingIn={state.login.kind === 'waiting'}
            />
          )
        }
      />
      <div class="app-row">
        <SideNav tab={state.tab} onTab={(tab) => shell.setTab(tab)} />
        <main class="tab-content" data-tab={state.tab}>
          <TabScreen page={page} tab={state.tab} />
        </main>
      </div>
      <SkinEditorLayer page={page} />
      <CrashDialog
        crash={crash}
        onCopyLog={() => void page.console.copyText(crash?.log ?? '')}
        onOpenLogs={() => page.console.openLogs()}
        onRelaunch={() => page.home.relaunch()}
        onClose={() => page.home.closeCrash()}
        returnFocus={() => document.querySelector<HTMLElement>('.play-button')}
      />
      <div class="corner-stack">
        {offer && (
          <UpdateToast offer={offer} onInstall={() => void page.update.install()} onDismiss={() => page.update.dismiss()} />
        )}
        {state.error !== null && (
          <ErrorAlert
            text={state.error}
            onClose={() => shell.clearError()}
            onRetry={state.error === state.catalogueFailure ? () => void shell.reloadCatalogue() : undefined}
          />
        )}
      </div>
    </div>
  );
}
