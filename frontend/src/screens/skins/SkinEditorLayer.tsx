import type { Page } from '../page';

/** The skin editor dialog, above everything while a draft is open. */
export function SkinEditorLayer(_props: { page: Page }) {
  return null;
}
