import { arrowsChoose, tabStop } from './rovingFocus';

interface SegmentedChoiceProps<T extends string | number> {
  label: string;
  value: T;
  options: { value: T; label: string }[];
  onChange(value: T): void;
}

/** A radio group drawn as a row of buttons; a value that is no option leaves none marked. */
export function SegmentedChoice<T extends string | number>({ label, value, options, onChange }: SegmentedChoiceProps<T>) {
  const noneChosen = !options.some((option) => option.value === value);
  return (
    <div role="radiogroup" aria-label={label} class="segmented" onKeyDown={arrowsChoose('radio')}>
      {options.map((option, index) => (
        <button
          key={String(option.value)}
          type="button"
          role="radio"
          aria-checked={option.value === value}
          tabIndex={tabStop(option.value === value, index, noneChosen)}
          class="segmented-option"
          onClick={() => onChange(option.value)}
        >
          {option.label}
        </button>
      ))}
    </div>
  );
}
