import { ArrowUpRight } from 'lucide-preact';
import type { NewsItem } from '../../bridge/records';
import { BLOG_URL, newsDate } from '../../logic/site';

/** The news after the featured one, beside the modes grid. */
export function NewsList({ news, onOpenLink }: { news: NewsItem[] | null; onOpenLink(url: string): void }) {
  const rest = (news ?? []).slice(1);
  return (
    <section class="news-list" aria-labelledby="news-title">
      <div class="news-header">
        <h2 id="news-title" class="news-heading">Actualités</h2>
        <button type="button" class="news-all" onClick={() => onOpenLink(BLOG_URL)}>
          Tout lire <ArrowUpRight size={14} aria-hidden="true" />
        </button>
      </div>
      {rest.length === 0 ? (
        <p class="news-empty">Aucune actualité à afficher pour le moment.</p>
      ) : (
        <div class="news-items">
          {rest.map((item) => (
            <button type="button" key={item.url} class="news-item" onClick={() => onOpenLink(item.url)}>
              <span class="news-thumb">{item.image && <img src={item.image} alt="" loading="lazy" />}</span>
              <span class="news-text">
                <time class="news-date" dateTime={item.publishedAt}>
                  {newsDate(item.publishedAt)}
                </time>
                <span class="news-title">{item.title}</span>
                <span class="news-excerpt">{item.excerpt}</span>
              </span>
            </button>
          ))}
        </div>
      )}
    </section>
  );
}
