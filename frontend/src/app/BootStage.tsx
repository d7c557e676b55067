import type { ShellController } from '../logic/shell';
import { SecondaryButton } from '../ui/buttons';
import { TitleBar } from '../ui/TitleBar';
import type { WindowActions } from './windowActions';

interface BootStageProps {
  shell: ShellController;
  bootError: string | null;
  windowActions: WindowActions;
}

/** The page before the store is read: blank while it loads, its error with a retry when it failed. */
export function BootStage({ shell, bootError, windowActions }: BootStageProps) {
  // A failed store read would leave an empty, frameless window: show its text, a retry and the
  // window buttons instead.
  if (bootError === null) return <div class="loading-view" />;
  return (
    <div class="stage-column">
      <TitleBar {...windowActions} />
      <div class="loading-view">
        <div role="alert" class="boot-error mc-frame">
          <p>{bootError}</p>
          <SecondaryButton onClick={() => void shell.retryBoot()}>Réessayer</SecondaryButton>
        </div>
      </div>
    </div>
  );
}
