import type { ComponentChildren } from 'preact';
import { useRef } from 'preact/hooks';

/**
 * A file chooser restricted to PNG images around a trigger: the first chosen file goes to
 * `onFile`, and the chooser is emptied afterwards so that the same file can be chosen again.
 */
export function usePngPicker(onFile: (file: File) => void): { open(): void; input: ComponentChildren } {
  const input = useRef<HTMLInputElement>(null);
  return {
    open: () => input.current?.click(),
    input: (
      <input
        ref={input}
        type="file"
        accept="image/png"
        hidden
        onChange={(event) => {
          const chooser = event.currentTarget;
          const file = chooser.files?.[0];
          chooser.value = '';
          if (file) onFile(file);
        }}
      />
    ),
  };
}
