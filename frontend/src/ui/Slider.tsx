import type { JSX } from 'preact';
import { useRef } from 'preact/hooks';
import { clampToStep, followPointer, keyTarget, nearestThumb } from './sliderInput';

interface SliderProps {
  min?: number;
  max?: number;
  step?: number;
  /** One number per thumb; without it the thumbs sit at `min` and `max`. */
  value?: number[];
  disabled?: boolean;
  label: string;
  /** What a screen reader says of a value, with its unit ("22 Go"); the number alone without it. */
  valueText?(value: number): string;
  /** Called at every change, continuously while a thumb is dragged. */
  onChange?(value: number[]): void;
}

/** A horizontal slider with one thumb per value, driven by pointer and keyboard. */
export function Slider({ min = 0, max = 100, step = 1, value, disabled, label, valueText, onChange }: SliderProps) {
  const values = value ?? [min, max];
  const track = useRef<HTMLSpanElement>(null);
  const span = max - min || 1;
  const percent = (v: number) => ((Math.min(max, Math.max(min, v)) - min) / span) * 100;
  const low = values.length > 1 ? Math.min(...values) : min;
  const high = Math.max(...values);

  const change = (index: number, next: number) => {
    const clamped = clampToStep(next, { min, max, step });
    if (clamped === values[index]) return;
    const copy = [...values];
    copy[index] = clamped;
    onChange?.(copy);
  };

  const fromPointer = (clientX: number) => {
    const box = track.current!.getBoundingClientRect();
    return min + ((clientX - box.left) / (box.width || 1)) * span;
  };

  const onPointerDown = (event: JSX.TargetedPointerEvent<HTMLSpanElement>) => {
    if (disabled || event.button !== 0) return;
    const index = nearestThumb(values, fromPointer(event.clientX));
    change(index, fromPointer(event.clientX));
    const element = event.currentTarget;
    followPointer(element, event.pointerId, (clientX) => change(index, fromPointer(clientX)));
    (element.querySelectorAll('[role="slider"]')[index] as HTMLElement | undefined)?.focus();
  };

  const onKeyDown = (index: number) => (event: KeyboardEvent) => {
    if (disabled) return;
    const target = keyTarget(event.key, values[index], { min, max, step });
    if (target === undefined) return;
    event.preventDefault();
    change(index, target);
  };

  return (
    <span
      data-slot="slider"
      class="slider"
      data-disabled={disabled ? '' : undefined}
      aria-disabled={disabled}
      onPointerDown={onPointerDown}
    >
      <span data-slot="slider-track" class="slider-track" ref={track}>
        <span
          data-slot="slider-range"
          class="slider-range"
          style={{ left: `${percent(low)}%`, width: `${percent(high) - percent(low)}%` }}
        />
      </span>
      {values.map((v, index) => (
        <span
          key={index}
          data-slot="slider-thumb"
          class="slider-thumb"
          role="slider"
          tabIndex={disabled ? -1 : 0}
          aria-label={label}
          aria-valuemin={min}
          aria-valuemax={max}
          aria-valuenow={v}
          aria-valuetext={valueText?.(v)}
          aria-orientation="horizontal"
          aria-disabled={disabled}
          style={{ left: `${percent(v)}%` }}
          onKeyDown={onKeyDown(index)}
        />
      ))}
    </span>
  );
}
