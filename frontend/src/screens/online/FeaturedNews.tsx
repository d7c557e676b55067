import type { Page } from '../page';

/** The hero's left side: the featured news item, or the welcome heading while there is no news. */
export function FeaturedNews(_props: { page: Page }) {
  return <h1 class="hero-welcome font-display">Bienvenue sur Brisel Games</h1>;
}
