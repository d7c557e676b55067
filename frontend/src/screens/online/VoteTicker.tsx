import type { Page } from '../page';

/** The vote ticker of the title bar: nothing until the feed brings votes. */
export function VoteTicker(_props: { page: Page }) {
  return null;
}
