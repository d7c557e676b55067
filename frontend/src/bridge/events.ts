import type { Bridge, EventMessage } from './types';

export type EventTarget = { kind: 'Any' } | { kind: 'Window'; label: string };
export type Unlisten = () => Promise<void>;

/**
 * Subscribes to an event. Events emitted before the subscription is answered are not delivered.
 * The returned function first forgets the handler in the page, then releases the listener.
 */
export async function listen<T>(
  bridge: Bridge,
  event: string,
  handler: (message: EventMessage<T>) => void,
  target: EventTarget = { kind: 'Any' },
): Promise<Unlisten> {
  const callback = bridge.registerCallback((message) => handler(message as EventMessage<T>));
  let eventId: unknown;
  try {
    eventId = await bridge.invoke('plugin:event|listen', { event, target, handler: callback });
  } catch (error) {
    bridge.unregisterCallback(callback);
    throw error;
  }
  return async () => {
    bridge.unregisterCallback(callback);
    await bridge.invoke('plugin:event|unlisten', { event, eventId });
  };
}
