import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SearchResult } from '../src/bridge/records';
import { systemClock } from '../src/logic/clock';
import { foundNothing, ModrinthSearch, offersMore, SEARCH_DELAY_MS, type SearchHit } from '../src/screens/mods/ModrinthSearch';

const hit = (id: string): SearchHit => ({
  projectId: id,
  slug: id,
  title: id,
  description: '',
  author: 'a',
  iconUrl: null,
  downloads: 0,
});
const answer = (ids: string[], totalHits: number): SearchResult => ({ hits: ids.map(hit), totalHits });

interface Pending {
  query: string;
  offset: number;
  resolve(result: SearchResult): void;
  reject(error: unknown): void;
}

/** A search over commands the test answers by hand, in any order. */
function setup() {
  const sent: Pending[] = [];
  const installs: { id: string; resolve(): void; reject(error: unknown): void }[] = [];
  const search = new ModrinthSearch(
    {
      search: (query, offset) =>
        new Promise<SearchResult>((resolve, reject) => sent.push({ query, offset, resolve, reject })),
      install: (id) => new Promise<void>((resolve, reject) => installs.push({ id, resolve, reject })),
    },
    systemClock,
  );
  return { search, sent, installs };
}

const flush = () => vi.advanceTimersByTimeAsync(0);
const ids = (search: ModrinthSearch) => {
  const { result } = search.state;
  return result && 'hits' in result ? result.hits.map((h) => h.projectId) : result;
};

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('searching', () => {
  it('opening searches the empty query at once; five quick letters send one search, 300 ms after the last', async () => {
    const { search, sent } = setup();
    search.setOpen(true);
    expect(sent.map((s) => [s.query, s.offset])).toEqual([['', 0]]);
    for (const text of ['s', 'so', 'sod', 'sodi', 'sodiu']) {
      search.setQuery(text);
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(sent).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(SEARCH_DELAY_MS - 100);
    expect(sent.map((s) => s.query)).toEqual(['', 'sodiu']);
    search.setQuery('');
    expect(sent.map((s) => s.query)).toEqual(['', 'sodiu', '']);
  });

  it('says it found nothing only once an answer without hits has come', async () => {
    const { search, sent } = setup();
    expect(foundNothing(search.state)).toBe(false);
    search.setOpen(true);
    expect(foundNothing(search.state)).toBe(false);
    sent[0].resolve(answer([], 0));
    await flush();
    expect(foundNothing(search.state)).toBe(true);
    search.setQuery('x');
    await vi.advanceTimersByTimeAsync(SEARCH_DELAY_MS);
    sent[1].reject('Modrinth ne répond pas');
    await flush();
    expect(foundNothing(search.state)).toBe(false);
  });

  it('closing cancels a waiting search, and typing while closed sends nothing; reopening searches again', async () => {
    const { search, sent } = setup();
    search.setOpen(true);
    search.setQuery('iris');
    search.setOpen(false);
    search.setQuery('iris shaders');
    await vi.advanceTimersByTimeAsync(1000);
    expect(sent.map((s) => s.query)).toEqual(['']);
    search.setOpen(true);
    await vi.advanceTimersByTimeAsync(SEARCH_DELAY_MS);
    expect(sent.map((s) => s.query)).toEqual(['', 'iris shaders']);
    expect(search.state.query).toBe('iris shaders');
  });

  it.each([
    { late: 'answer', outcome: (p: Pending) => p.resolve(answer(['old'], 1)) },
    { late: 'failure', outcome: (p: Pending) => p.reject('Erreur réseau : délai dépassé') },
  ])('an older query whose $late arrives after a newer one was sent changes nothing', async ({ outcome }) => {
    const { search, sent } = setup();
    search.setOpen(true);
    sent[0].resolve(answer(['first'], 1));
    await flush();
    search.setQuery('a');
    await vi.advanceTimersByTimeAsync(SEARCH_DELAY_MS);
    search.setQuery('ab');
    await vi.advanceTimersByTimeAsync(SEARCH_DELAY_MS);
    outcome(sent[1]);
    await flush();
    expect(ids(search)).toEqual(['first']);
    expect(search.state.loading).toBe(true); // until the newest query answers
    sent[2].resolve(answer(['new'], 1));
    await flush();
    expect(ids(search)).toEqual(['new']);
    expect(search.state.result).toMatchObject({ query: 'ab' });
    expect(search.state.loading).toBe(false);
  });

  it('keeps the listed hits while a new search loads; a failure replaces them by its text until the next answer', async () => {
    const { search, sent } = setup();
    search.setOpen(true);
    sent[0].resolve(answer(['a', 'b'], 2));
    await flush();
    search.setQuery('x');
    await vi.advanceTimersByTimeAsync(SEARCH_DELAY_MS);
    expect(search.state.loading).toBe(true);
    expect(ids(search)).toEqual(['a', 'b']);
    sent[1].reject('Erreur réseau : Modrinth injoignable');
    await flush();
    expect(search.state.result).toEqual({ query: 'x', error: 'Erreur réseau : Modrinth injoignable' });
    expect(search.state.loading).toBe(false);
  });
});

describe('"Voir plus"', () => {
  it('asks from the number listed, appends, takes the newest total, and disappears at the total', async () => {
    const { search, sent } = setup();
    search.setOpen(true);
    sent[0].resolve(answer(['1', '2', '3'], 5));
    await flush();
    expect(offersMore(search.state)).toBe(true);
    search.more();
    expect(offersMore(search.state)).toBe(false); // loading
    expect([sent[1].query, sent[1].offset]).toEqual(['', 3]);
    sent[1].resolve(answer(['4'], 4));
    await flush();
    expect(ids(search)).toEqual(['1', '2', '3', '4']);
    expect(search.state.result).toMatchObject({ total: 4 });
    expect(offersMore(search.state)).toBe(false);
  });

  it.each([
    { name: 'no hit', hits: [] as string[], total: 0, more: false },
    { name: 'all hits listed', hits: ['1', '2'], total: 2, more: false },
    { name: 'fewer listed than the total', hits: ['1'], total: 2, more: true },
  ])('is offered for $name: $more', async ({ hits, total, more }) => {
    const { search, sent } = setup();
    search.setOpen(true);
    sent[0].resolve(answer(hits, total));
    await flush();
    expect(offersMore(search.state)).toBe(more);
  });

  it('a page of a query that is no longer the latest is dropped', async () => {
    const { search, sent } = setup();
    search.setOpen(true);
    sent[0].resolve(answer(['1'], 9));
    await flush();
    search.more();
    search.setQuery('z');
    await vi.advanceTimersByTimeAsync(SEARCH_DELAY_MS);
    sent[1].resolve(answer(['2'], 9));
    sent[2].resolve(answer(['z1'], 1));
    await flush();
    expect(ids(search)).toEqual(['z1']);
  });
});

describe('installing from a hit', () => {
  it('tracks installs per project: both busy at once, a failure shows only under its own hit', async () => {
    const { search, installs } = setup();
    const first = search.install('p1');
    const second = search.install('p2');
    expect([...search.state.installing]).toEqual(['p1', 'p2']);
    installs[0].reject('Ce mod n\'existe pas encore pour la version du serveur.');
    await first;
    expect([...search.state.installing]).toEqual(['p2']);
    expect([...search.state.installErrors]).toEqual([['p1', 'Ce mod n\'existe pas encore pour la version du serveur.']]);
    installs[1].resolve();
    await second;
    expect(search.state.installing.size).toBe(0);
    expect(search.state.installErrors.has('p2')).toBe(false);

    // The next install of that hit clears its error line as it starts.
    const again = search.install('p1');
    expect(search.state.installErrors.has('p1')).toBe(false);
    installs[2].resolve();
    await again;
  });
});
