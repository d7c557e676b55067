import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { systemClock } from '../src/logic/clock';
import { createPage, startPage } from '../src/app/page';
import { formatSize, hiddenControls, memoryBounds, storageFigures, systemFacts } from '../src/screens/settings/settingsModel';
import { FakeBridge } from '../test-support/fakeBridge';
import { profile, withAccounts } from '../test-support/fixtures';

describe('sizes', () => {
  it.each([
    [0, '0 Ko'],
    [1023, '1 Ko'],
    [1536, '1,5 Ko'],
    [1024 * 1024, '1 Mo'],
    [1.25 * 1024 * 1024, '1,3 Mo'],
    [3.5 * 1024 ** 3, '3,5 Go'],
    [2000 * 1024 ** 3, '2\u202f000 Go'],
  ])('%d bytes', (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });

  it('leaves out empty parts and colours unknown ones grey', () => {
    const figures = storageFigures({
      parts: [
        { id: 'assets', label: 'Ressources', bytes: 10 },
        { id: 'worlds', label: 'Mondes', bytes: 0 },
        { id: 'cache', label: 'Cache', bytes: 5 },
      ],
      reclaimable: 3,
      gameDir: '/jeu',
    });
    expect(figures.parts.map((p) => [p.id, p.color])).toEqual([
      ['assets', '#52a96c'],
      ['cache', '#8a8477'],
    ]);
    expect(figures.total).toBe(15);
    expect(storageFigures(null)).toEqual({ parts: [], total: 0, reclaimable: 0, gameDir: '' });
  });
});

describe('system facts', () => {
  it.each([
    [4, { min: 2, max: 4 }],
    [16, { min: 2, max: 14 }],
    [5, { min: 2, max: 4 }],
  ])('the memory slider for %d Go', (total, bounds) => {
    expect(memoryBounds(total)).toEqual(bounds);
  });

  it('without an answer: 8 Go, 4 automatic, no Java, no version; the store app hides the update switch', () => {
    expect(systemFacts(null)).toEqual({ totalMemoryGb: 8, autoMemoryGb: 4, java: null, daredove: '' });
    expect(memoryBounds(systemFacts(null).totalMemoryGb)).toEqual({ min: 2, max: 6 });
    expect(hiddenControls(null)).not.toContain('autoUpdate');
    const store = { totalMemoryGb: 8, autoMemoryGb: 4, java: null, daredove: '1', store: true };
    expect(hiddenControls(store)).toContain('autoUpdate');
  });
});

describe('settings screen work', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('zooms at once and saves 300 ms after the last change', async () => {
    const bridge = new FakeBridge({ get_stored: () => withAccounts(['Steve'], 'Steve'), restore_session: () => profile('Steve') });
    const page = createPage(bridge, systemClock, () => {});
    await startPage(page);
    const zooms = () => bridge.callsOf('plugin:webview|set_webview_zoom').map((c) => (c.args as { value: number }).value);
    expect(zooms()).toEqual([1]);
    page.shell.changeSettings({ scale: 125 });
    expect(zooms()).toEqual([1, 1.25]);
    await vi.advanceTimersByTimeAsync(299);
    expect(bridge.callsOf('save_settings')).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(bridge.callsOf('save_settings').map((c) => (c.args as { settings: { scale: number } }).settings.scale)).toEqual([125]);
  });

  it('fetches the storage on showing its section, and again after a clean', async () => {
    const usage = { parts: [], reclaimable: 0, gameDir: '/jeu' };
    const bridge = new FakeBridge({ get_stored: () => withAccounts(['Steve'], 'Steve'), storage_usage: () => usage, clean_storage: () => 42 });
    const page = createPage(bridge, systemClock, () => {});
    await startPage(page);
    page.settings.enter();
    expect(bridge.callsOf('storage_usage')).toHaveLength(0);
    page.settings.showSection('storage');
    await vi.advanceTimersByTimeAsync(0);
    expect(page.settings.state.storage).toEqual(usage);
    await page.settings.cleanStorage();
    expect(bridge.commands().filter((c) => c === 'storage_usage' || c === 'clean_storage')).toEqual([
      'storage_usage',
      'clean_storage',
      'storage_usage',
    ]);
    page.settings.leave();
    page.settings.enter();
    expect(bridge.callsOf('storage_usage')).toHaveLength(3);
  });
});
