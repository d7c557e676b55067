import { useEffect } from 'preact/hooks';
import { useHeld } from '../ui/useHeld';
import { AppStage } from './AppStage';
import { BootStage } from './BootStage';
import { OnboardingStage } from './OnboardingStage';
import { startPage, stopPage, type Page } from './page';
import type { WindowActions } from './windowActions';

/** Starts the page's controllers with the root component and stops them with it. */
function usePage(page: Page): void {
  useEffect(() => {
    void startPage(page);
    return () => void stopPage(page);
  }, [page]);
}

/** The page's root: shows the stage that the controller is in and hands the views their actions. */
export function AppShell({ page }: { page: Page }) {
  usePage(page);
  const { shell } = page;
  const state = useHeld(shell);
  const { stage, stored } = state;

  const windowActions: WindowActions = {
    maximized: state.maximized,
    onMinimize: () => shell.minimize(),
    onToggleMaximize: () => shell.toggleMaximize(),
    onClose: () => shell.close(),
  };

  if (stage === 'loading' || !stored?.settings) {
    return <BootStage shell={shell} bootError={state.bootError} windowActions={windowActions} />;
  }
  if (stage !== 'app') {
    return <OnboardingStage shell={shell} state={state} stored={stored} windowActions={windowActions} />;
  }
  return <AppStage page={page} state={state} stored={stored} windowActions={windowActions} />;
}
