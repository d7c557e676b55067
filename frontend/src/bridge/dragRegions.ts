import type { Bridge } from './types';

/**
 * Moves the window when the primary button is pressed directly on an element marked as a drag
 * region, and toggles maximise on a double press. Presses on the children of a marked element
 * (buttons, the account menu, the vote ticker) are left alone.
 */
export function installDragRegions(doc: Document, bridge: Bridge): () => void {
  const onPress = (event: MouseEvent) => {
    const target = event.target as Element | null;
    if (event.button !== 0 || !target?.hasAttribute?.('data-drag-region')) return;
    const label = bridge.windowLabel;
    const command = event.detail === 2 ? 'plugin:window|internal_toggle_maximize' : 'plugin:window|start_dragging';
    if (event.detail <= 2) bridge.invoke(command, { label }).catch(() => {});
  };
  doc.addEventListener('mousedown', onPress);
  return () => doc.removeEventListener('mousedown', onPress);
}
