interface SwitchProps {
  id?: string;
  checked: boolean;
  onChange(checked: boolean): void;
  disabled?: boolean;
  size?: 'default' | 'sm';
  labelledBy?: string;
  describedBy?: string;
}

export function Switch({ id, checked, onChange, disabled, size = 'default', labelledBy, describedBy }: SwitchProps) {
  return (
    <button
      id={id}
      type="button"
      role="switch"
      aria-checked={checked}
      aria-labelledby={labelledBy}
      aria-describedby={describedBy}
      disabled={disabled}
      data-slot="switch"
      data-state={checked ? 'checked' : 'unchecked'}
      data-size={size}
      class="switch"
      onClick={() => onChange(!checked)}
    >
      <span data-slot="switch-thumb" class="switch-thumb" data-state={checked ? 'checked' : 'unchecked'} />
    </button>
  );
}
