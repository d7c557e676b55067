import type { TitleBarProps } from '../ui/TitleBar';

/** The window buttons' state and actions, which every stage's title bar shows. */
export type WindowActions = Pick<TitleBarProps, 'maximized' | 'onMinimize' | 'onToggleMaximize' | 'onClose'>;
