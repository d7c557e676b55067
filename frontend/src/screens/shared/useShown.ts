import { useEffect } from 'preact/hooks';
import type { ScreenLifetime } from './context';

/** Tells a controller that its screen is shown, and again when it is left. */
export function useShown(controller: ScreenLifetime): void {
  useEffect(() => {
    controller.enter?.();
    return () => controller.leave?.();
  }, [controller]);
}
