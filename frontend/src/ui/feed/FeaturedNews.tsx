import { ArrowUpRight, Newspaper } from 'lucide-preact';
import type { NewsItem } from '../../bridge/records';
import { newsDate } from '../../logic/site';
import { SecondaryButton } from '../buttons';

/** The hero's left side: the first news item, or the welcome heading without news. */
export function FeaturedNews({ news, onOpenLink }: { news: NewsItem[] | null; onOpenLink(url: string): void }) {
  const first = news?.[0];
  if (!first) return <h1 class="hero-welcome mc-text-shadow">Bienvenue sur Brisel Games</h1>;
  return (
    <article class="featured-news">
      <span class="featured-label mc-frame">
        <Newspaper size={12} class="featured-icon" aria-hidden="true" />
        À la une ·&nbsp;<time dateTime={first.publishedAt}>{newsDate(first.publishedAt)}</time>
      </span>
      <h1 class="featured-title mc-text-shadow">{first.title}</h1>
      <p class="featured-excerpt">{first.excerpt}</p>
      <div>
        <SecondaryButton onClick={() => onOpenLink(first.url)}>
          Lire l'article <ArrowUpRight size={16} aria-hidden="true" />
        </SecondaryButton>
      </div>
    </article>
  );
}
