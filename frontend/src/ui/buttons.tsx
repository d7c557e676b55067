import type { ComponentChildren, JSX } from 'preact';

type ButtonProps = JSX.HTMLAttributes<HTMLButtonElement> & {
  children?: ComponentChildren;
  disabled?: boolean;
};

export function PrimaryButton({ class: extra, ...props }: ButtonProps) {
  return <button type="button" {...props} class={`mc-bevel action-button primary ${extra ?? ''}`} />;
}

export function SecondaryButton({ class: extra, ...props }: ButtonProps) {
  return <button type="button" {...props} class={`mc-bevel action-button secondary ${extra ?? ''}`} />;
}
