import type { ComponentChildren, JSX } from 'preact';

type ButtonProps = JSX.HTMLAttributes<HTMLButtonElement> & {
  children?: ComponentChildren;
  disabled?: boolean;
};

export type ButtonVariant = 'default' | 'outline' | 'secondary' | 'ghost' | 'destructive' | 'link';
export type ButtonSize = 'default' | 'xs' | 'sm' | 'lg' | 'icon' | 'icon-xs' | 'icon-sm' | 'icon-lg';

/** The plain button of the shared controls, in its variants and sizes. */
export function Button({
  variant = 'default',
  size = 'default',
  class: extra,
  ...props
}: ButtonProps & { variant?: ButtonVariant; size?: ButtonSize }) {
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

/** The launcher's bevelled action buttons: the primary one for a view's main action, the secondary for the others. */
export function PrimaryButton({ class: extra, ...props }: ButtonProps) {
  return <button type="button" {...props} class={`mc-bevel action-button primary ${extra ?? ''}`} />;
}

export function SecondaryButton({ class: extra, ...props }: ButtonProps) {
  return <button type="button" {...props} class={`mc-bevel action-button secondary ${extra ?? ''}`} />;
}
