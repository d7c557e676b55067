import { ArrowUpRight } from 'lucide-preact';
import { BLOG_URL } from '../../logic/webAddresses';
import { useHeld } from '../../ui/useHeld';
import { newsDate } from './homeModel';
import type { HomePage } from './homePage';

/** The news list beside the modes grid: every item after the featured one. */
export function NewsList({ page }: { page: HomePage }) {
  const { feed } = useHeld(page.online);
  const rest = (feed.news ?? []).slice(1);
  const open = (url: string) => page.shell.openLink(url);
  return (
    <section class="news-list" aria-labelledby="news-title">
      <div class="news-header">
        <h2 id="news-title" class="news-heading font-display">
          Actualités
        </h2>
        <button type="button" class="news-all" onClick={() => open(BLOG_URL)}>
          Tout lire <ArrowUpRight size={14} aria-hidden="true" />
        </button>
      </div>
      {rest.length === 0 ? (
        <p class="news-empty">
          {feed.unavailable?.news ? 'Actualités indisponibles pour le moment.' : 'Aucune actualité à afficher pour le moment.'}
        </p>
      ) : (
        <div class="news-items">
          {rest.map((item) => (
            <button type="button" key={item.url} class="news-item" onClick={() => open(item.url)}>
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
