import type { Bridge, EventMessage, EventTarget } from './types';

export type Unlisten = () => Promise<void>;

/**
 * Subscribes to an event. Events emitted before the subscription is answered are not delivered,
 * and nothing is replayed.
 */
export function listen<T>(
  bridge: Bridge,
  event: string,
  handler: (message: EventMessage<T>) => void,
  target: EventTarget = { kind: 'Any' },
): Promise<Unlisten> {
  return bridge.listen(event, handler, { target });
}
