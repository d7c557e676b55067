import type { ComponentChildren } from 'preact';
import { Switch } from './Switch';

/** A titled row of the settings: the title and hint on the left, the controls on the right. */
export function SettingGroup({ title, hint, children }: { title: string; hint?: string; children: ComponentChildren }) {
  return (
    <div class="setting-group">
      <div class="setting-group-head">
        <h3 class="setting-group-title">{title}</h3>
        {hint && <p class="setting-group-hint">{hint}</p>}
      </div>
      <div class="setting-group-controls">{children}</div>
    </div>
  );
}

interface SwitchRowProps {
  id: string;
  label: string;
  hint?: string;
  checked: boolean;
  onChange(checked: boolean): void;
}

/** A switch with its label and hint. */
export function SwitchRow({ id, label, hint, checked, onChange }: SwitchRowProps) {
  return (
    <div class="switch-row">
      <Switch id={id} checked={checked} onChange={onChange} labelledBy={`${id}-label`} describedBy={hint ? `${id}-hint` : undefined} />
      <label for={id} class="switch-row-texts">
        <span id={`${id}-label`} class="switch-row-label">
          {label}
        </span>
        {hint && (
          <span id={`${id}-hint`} class="switch-row-hint">
            {hint}
          </span>
        )}
      </label>
    </div>
  );
}
