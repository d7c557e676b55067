import { useLayoutEffect, useRef } from 'preact/hooks';
import type { Stored } from '../bridge/records';
import { accountViews, headTexture } from '../logic/derive';
import type { ShellState } from '../logic/state';
import { CrashDialog } from '../screens/overlays/CrashDialog';
import { NotificationsPanel } from '../screens/overlays/NotificationsPanel';
import { UpdateToast } from '../screens/overlays/UpdateToast';
import { VoteTicker } from '../screens/online/VoteTicker';
import { SkinEditorLayer } from '../screens/skins/SkinEditorLayer';
import { AccountMenu } from '../ui/AccountMenu';
import { ErrorAlert } from '../ui/ErrorAlert';
import { SideNav } from '../ui/SideNav';
import { TitleBar } from '../ui/TitleBar';
import { useHeld } from '../ui/useHeld';
import type { Page } from './page';
import { TabScreen } from './routes';
import type { WindowActions } from './windowActions';

const NO_NOTIFICATIONS: never[] = [];

interface AppStageProps {
  page: Page;
  state: ShellState;
  stored: Stored;
  windowActions: WindowActions;
}

/** The signed-in launcher: title bar, side navigation, the current tab, and the layers above them. */
export function AppStage({ page, state, stored, windowActions }: AppStageProps) {
  const { crash } = useHeld(page.home);
  return (
    <div class="stage-column">
      <AppTitleBar page={page} state={state} stored={stored} windowActions={windowActions} />
      <div class="app-row">
        <SideNav tab={state.tab} onTab={(tab) => page.shell.setTab(tab)} />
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
        onOpenGameSettings={() => {
          page.home.closeCrash();
          page.shell.setTab('settings');
          page.shell.setSettingsSection('game');
        }}
        returnFocus={playArea}
      />
      <CornerStack page={page} state={state} />
    </div>
  );
}

/** The title bar with the session's tabs, the vote ticker, notifications and the account menu. */
function AppTitleBar({ page, state, stored, windowActions }: AppStageProps) {
  const { shell } = page;
  const { profile } = state;
  return (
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
            accounts={accountViews(stored)}
            onUse={(uuid) => void shell.makeMainAccount(uuid)}
            onRemove={(uuid) => void shell.dropAccount(uuid)}
            onAdd={() => void shell.addAccount()}
            onManage={() => shell.manageAccounts()}
            signingIn={state.login.kind === 'waiting'}
          />
        )
      }
    />
  );
}

/** The bottom corner's toasts: an update offer and the last error. */
function CornerStack({ page, state }: { page: Page; state: ShellState }) {
  const { shell } = page;
  const { offer } = useHeld(page.update);
  const stack = useRef<HTMLDivElement>(null);
  useReservedBelow(stack);
  return (
    <div class="corner-stack" ref={stack}>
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
  );
}

/**
 * Keeps the tab's content above the corner's toasts: their height (and the gap under them) is
 * left free at the bottom of the tab, so that no toast covers the console's last lines or a
 * control; the stage's `--corner-reserve`.
 */
function useReservedBelow(stack: { current: HTMLDivElement | null }) {
  useLayoutEffect(() => {
    const element = stack.current;
    const stage = element?.parentElement;
    if (!element || !stage || typeof ResizeObserver === 'undefined') return;
    const take = () => {
      const height = element.getBoundingClientRect().height;
      stage.style.setProperty('--corner-reserve', height > 0 ? `${Math.ceil(height) + 24}px` : '0px');
    };
    const observer = new ResizeObserver(take);
    observer.observe(element);
    take();
    return () => observer.disconnect();
  }, []);
}

/** The play button, or while it waits (a game being prepared) the play block around it. */
function playArea(): HTMLElement | null {
  const button = document.querySelector<HTMLButtonElement>('.play-button');
  return button && !button.disabled ? button : document.querySelector<HTMLElement>('.play-block');
}
