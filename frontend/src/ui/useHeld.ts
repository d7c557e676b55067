import { useEffect, useState } from 'preact/hooks';

interface Held<S> {
  readonly state: S;
  subscribe(listener: (state: S) => void): () => void;
}

/** The current state of a controller, redrawn on every change. */
export function useHeld<S>(holder: Held<S>): S {
  const [state, setState] = useState(holder.state);
  useEffect(() => {
    const unsubscribe = holder.subscribe(setState);
    setState(holder.state);
    return unsubscribe;
  }, [holder]);
  return state;
}
