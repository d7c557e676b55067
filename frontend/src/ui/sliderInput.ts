// The slider's input rules, apart from its drawing: steps, keys and which thumb a press takes.

export interface SliderRange {
  min: number;
  max: number;
  step: number;
}

export function clampToStep(raw: number, { min, max, step }: SliderRange): number {
  const stepped = min + Math.round((raw - min) / step) * step;
  return Math.min(max, Math.max(min, stepped));
}

/** Where a key moves a thumb at `current`; undefined for a key the slider leaves alone. */
export function keyTarget(key: string, current: number, { min, max, step }: SliderRange): number | undefined {
  const span = max - min || 1;
  const big = Math.max(step, Math.round(span / 10 / step) * step);
  const moves: Record<string, number> = {
    ArrowRight: current + step,
    ArrowUp: current + step,
    ArrowLeft: current - step,
    ArrowDown: current - step,
    PageUp: current + big,
    PageDown: current - big,
    Home: min,
    End: max,
  };
  return key in moves ? moves[key] : undefined;
}

/** The index of the thumb nearest to `target`; the first one on a tie. */
export function nearestThumb(values: number[], target: number): number {
  return values.reduce((best, v, i) => (Math.abs(v - target) < Math.abs(values[best] - target) ? i : best), 0);
}

/** Follows the pointer's moves over `element` until it is released or cancelled. */
export function followPointer(element: HTMLElement, pointerId: number, move: (clientX: number) => void): void {
  element.setPointerCapture?.(pointerId);
  const onMove = (moved: PointerEvent) => move(moved.clientX);
  const up = () => {
    element.removeEventListener('pointermove', onMove);
    element.removeEventListener('pointerup', up);
    element.removeEventListener('pointercancel', up);
  };
  element.addEventListener('pointermove', onMove);
  element.addEventListener('pointerup', up);
  element.addEventListener('pointercancel', up);
}
