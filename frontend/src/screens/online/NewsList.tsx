import type { Page } from '../page';

/** The news list beside the modes grid. */
export function NewsList(_props: { page: Page }) {
  return (
    <section class="news-list" aria-labelledby="news-title">
      <h2 id="news-title" class="font-display">
        Actualités
      </h2>
    </section>
  );
}
