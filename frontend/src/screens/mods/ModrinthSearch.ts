import type { SearchResult } from '../../bridge/records';
import type { Clock } from '../../logic/clock';
import { StateHolder } from '../../logic/holder';
import { errorText } from '../../logic/state';

export const SEARCH_DELAY_MS = 300;

export type SearchHit = SearchResult['hits'][number];

export type SearchOutcome =
  | { query: string; hits: SearchHit[]; total: number }
  | { query: string; error: string };

export interface SearchState {
  query: string;
  result: SearchOutcome | null;
  loading: boolean;
  /** Project ids whose install is under way. */
  installing: ReadonlySet<string>;
  /** The text of each project's last failed install. */
  installErrors: ReadonlyMap<string, string>;
}

export interface SearchOperations {
  search(query: string, offset: number): Promise<SearchResult>;
  /** Finishes once the install and the listing's refetch after it have finished. */
  install(projectId: string): Promise<unknown>;
}

export function listedHits(result: SearchOutcome | null): SearchHit[] {
  return result && 'hits' in result ? result.hits : [];
}

/** "Aucun mod trouvé" is said only of an answer with no hit, never before the first answer. */
export function foundNothing(state: SearchState): boolean {
  const { result } = state;
  return !state.loading && result !== null && 'hits' in result && result.hits.length === 0;
}

/** "Voir plus" is offered when nothing loads and fewer hits are listed than the query has. */
export function offersMore(state: SearchState): boolean {
  const { result } = state;
  return !state.loading && result !== null && 'hits' in result && result.hits.length > 0 && result.hits.length < result.total;
}

/**
 * The search dialog's state: a search 300 ms after the last keystroke (at once for an empty
 * query), answers matched to the latest query so that a slow one never overwrites a newer one,
 * pages appended by "Voir plus", and installs tracked per project. It lives as long as the
 * personal view, so closing and reopening the dialog keeps the query and the hits.
 */
export class ModrinthSearch extends StateHolder<SearchState> {
  private waiting: { handle: unknown } | null = null;
  private latestQuery: string | null = null;
  private open = false;

  constructor(
    private readonly operations: SearchOperations,
    private readonly clock: Clock,
  ) {
    super({ query: '', result: null, loading: false, installing: new Set(), installErrors: new Map() });
  }

  /** Opening searches the current query; closing cancels a search that has not started. */
  setOpen(open: boolean): void {
    this.open = open;
    if (open) this.schedule();
    else this.cancelWaiting();
  }

  setQuery(query: string): void {
    this.set({ query });
    if (this.open) this.schedule();
  }

  more(): void {
    const { result } = this.state;
    if (!result || !('hits' in result)) return;
    void this.run(result.query, result.hits.length);
  }

  async install(projectId: string): Promise<void> {
    const installing = new Set(this.state.installing).add(projectId);
    const cleared = new Map(this.state.installErrors);
    cleared.delete(projectId);
    this.set({ installing, installErrors: cleared });
    let failure: string | null = null;
    try {
      await this.operations.install(projectId);
    } catch (error) {
      failure = errorText(error);
    }
    const done = new Set(this.state.installing);
    done.delete(projectId);
    const errors = new Map(this.state.installErrors);
    if (failure !== null) errors.set(projectId, failure);
    this.set({ installing: done, installErrors: errors });
  }

  dispose(): void {
    this.cancelWaiting();
    this.halt();
  }

  private cancelWaiting(): void {
    if (this.waiting) this.clock.clearTimeout(this.waiting.handle);
    this.waiting = null;
  }

  private schedule(): void {
    this.cancelWaiting();
    const query = this.state.query;
    if (query === '') {
      void this.run(query, 0);
      return;
    }
    const waiting = {
      handle: this.clock.setTimeout(() => {
        if (this.waiting !== waiting) return;
        this.waiting = null;
        void this.run(query, 0);
      }, SEARCH_DELAY_MS),
    };
    this.waiting = waiting;
  }

  private async run(query: string, offset: number): Promise<void> {
    this.latestQuery = query;
    this.set({ loading: true });
    let patch: Partial<SearchState>;
    try {
      const answer = await this.operations.search(query, offset);
      if (this.latestQuery !== query) return;
      const current = this.state.result;
      const earlier = offset > 0 && current && 'hits' in current ? current.hits : [];
      patch = { result: { query, hits: [...earlier, ...answer.hits], total: answer.totalHits } };
    } catch (error) {
      if (this.latestQuery !== query) return;
      patch = { result: { query, error: errorText(error) } };
    }
    this.set({ ...patch, loading: false });
  }
}
