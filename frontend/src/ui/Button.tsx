import type { JSX } from 'preact';

export type ButtonVariant = 'default' | 'outline' | 'secondary' | 'ghost' | 'destructive' | 'link';
export type ButtonSize = 'default' | 'xs' | 'sm' | 'lg' | 'icon' | 'icon-xs' | 'icon-sm' | 'icon-lg';

type ButtonProps = JSX.HTMLAttributes<HTMLButtonElement> & {
  variant?: ButtonVariant;
  size?: ButtonSize;
  disabled?: boolean;
};

/** The plain button of the shared controls, in its variants and sizes. */
export function Button({ variant = 'default', size = 'default', class: extra, ...props }: ButtonProps) {
  return (
    <button
      type="button"
      {...props}
      data-slot="button"
      data-variant={variant}
      data-size={size}
      class={`button ${extra ?? ''}`}
    />
  );
}
