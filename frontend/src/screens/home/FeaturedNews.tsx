import { ArrowUpRight, Newspaper } from 'lucide-preact';
import { SecondaryButton } from '../../ui/buttons';
import { useHeld } from '../../ui/useHeld';
import { newsDate } from './homeModel';
import type { HomePage } from './homePage';

/** The hero's left side: the featured news item, or the welcome heading while there is no news. */
export function FeaturedNews({ page }: { page: HomePage }) {
  const first = useHeld(page.online).feed.news?.[0];
  if (!first) return <h1 class="hero-welcome font-display">Bienvenue sur Brisel Games</h1>;
  return (
    <article class="featured-news">
      <span class="featured-label mc-frame">
        <Newspaper size={12} class="featured-icon" aria-hidden="true" />
        À la une ·&nbsp;<time dateTime={first.publishedAt}>{newsDate(first.publishedAt)}</time>
      </span>
      <h1 class="featured-title mc-text-shadow">{first.title}</h1>
      <p class="featured-excerpt">{first.excerpt}</p>
      <div>
        <SecondaryButton onClick={() => page.shell.openLink(first.url)}>
          Lire l'article <ArrowUpRight size={16} aria-hidden="true" />
        </SecondaryButton>
      </div>
    </article>
  );
}
