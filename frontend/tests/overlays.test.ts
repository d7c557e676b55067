import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { systemClock } from '../src/logic/clock';
import {
  badgeText,
  notificationsLabel,
  relativeTime,
  unreadCount,
  type NotificationItem,
} from '../src/screens/overlays/notifications';
import { createPage, startPage } from '../src/app/page';
import { FakeBridge } from '../test-support/fakeBridge';
import { stored } from '../test-support/fixtures';
import { jvmRefusal } from '../src/screens/shared/crash';

describe('notifications', () => {
  const now = Date.parse('2026-03-10T12:00:00Z');
  const ago = (ms: number) => new Date(now - ms).toISOString();
  it.each([
    [20_000, 'cette minute-ci'],
    [90_000, 'il y a 1 minute'],
    [150_000, 'il y a 2 minutes'],
    [90 * 60_000, 'il y a 1 heure'],
    [5 * 3_600_000, 'il y a 5 heures'],
    [30 * 3_600_000, 'hier'],
    [3 * 86_400_000, 'il y a 3 jours'],
    [-2 * 86_400_000, 'après-demain'],
  ])('%d ms ago', (ms, text) => {
    expect(relativeTime(ago(ms), now)).toBe(text);
  });

  it('counts the unread ones; the badge stops at 9+ and the name keeps the count', () => {
    const item = (read: boolean, i: number): NotificationItem => ({
      id: String(i),
      kind: 'vote',
      title: 't',
      message: 'm',
      source: 'site',
      createdAt: ago(0),
      read,
    });
    const ten = Array.from({ length: 10 }, (_, i) => item(false, i));
    expect(unreadCount([...ten, item(true, 11)])).toBe(10);
    expect(badgeText(10)).toBe('9+');
    expect(badgeText(9)).toBe('9');
    expect(notificationsLabel(10)).toBe('Notifications, 10 non lues');
    expect(notificationsLabel(1)).toBe('Notifications, 1 non lue');
    expect(notificationsLabel(0)).toBe('Notifications');
  });
});

describe('update flow', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  async function boot(autoUpdate: boolean, bridge: FakeBridge) {
    const store = stored({ onboarded: true });
    store.settings.autoUpdate = autoUpdate;
    bridge.answer('get_stored', () => store);
    const page = createPage(bridge, systemClock, () => {});
    await startPage(page);
    await vi.advanceTimersByTimeAsync(0);
    return page;
  }

  it('checks once; with automatic updates on it installs at once and shows the progress', async () => {
    const bridge = new FakeBridge({ check_update: () => ({ version: '0.4.0' }) }).hold('install_update');
    const page = await boot(true, bridge);
    expect(bridge.callsOf('check_update')).toHaveLength(1);
    expect(page.update.state.offer).toMatchObject({ installing: true, ratio: null, error: null });
    bridge.emit('update-progress', { done: 50, total: 200 });
    expect(page.update.state.offer?.ratio).toBe(0.25);
    bridge.emit('update-progress', { done: 50, total: 0 });
    expect(page.update.state.offer?.ratio).toBeNull();
    bridge.emit('update-progress', { done: 50, total: null });
    expect(page.update.state.offer?.ratio).toBeNull();
    page.shell.changeSettings({ scale: 110 });
    expect(bridge.callsOf('check_update')).toHaveLength(1);
  });

  it('an update whose installer already ran from this version waits for the click, automatic updates on', async () => {
    const bridge = new FakeBridge({ check_update: () => ({ version: '0.4.0', triedBefore: true }) }).hold(
      'install_update',
    );
    const page = await boot(true, bridge);
    expect(page.update.state.offer).toMatchObject({ info: { version: '0.4.0' }, installing: false, error: null });
    expect(bridge.callsOf('install_update')).toHaveLength(0);
    void page.update.install();
    expect(bridge.callsOf('install_update')).toHaveLength(1);
  });

  it('a failed installation shows its text and the buttons; pressing again retries with the error cleared', async () => {
    const bridge = new FakeBridge({ check_update: () => ({ version: '0.4.0' }) }).hold('install_update');
    const page = await boot(false, bridge);
    expect(page.update.state.offer).toEqual({ info: { version: '0.4.0' }, installing: false, ratio: null, error: null });
    void page.update.install();
    bridge.settle('install_update', { error: 'Erreur réseau : coupé' });
    await vi.advanceTimersByTimeAsync(0);
    expect(page.update.state.offer).toMatchObject({ installing: false, error: 'Erreur réseau : coupé' });
    void page.update.install();
    expect(page.update.state.offer).toMatchObject({ installing: true, error: null });
    expect(bridge.callsOf('install_update')).toHaveLength(2);
  });

  it('no offer for a null answer or a failed check; "Plus tard" drops the offer and events after it', async () => {
    expect((await boot(true, new FakeBridge({ check_update: () => null }))).update.state.offer).toBeNull();
    const failing = new FakeBridge({
      check_update: () => {
        throw 'hors ligne';
      },
    });
    expect((await boot(true, failing)).update.state.offer).toBeNull();
    const bridge = new FakeBridge({ check_update: () => ({ version: '0.4.0' }) });
    const page = await boot(false, bridge);
    page.update.dismiss();
    bridge.emit('update-progress', { done: 1, total: 2 });
    expect(page.update.state.offer).toBeNull();
  });
});

describe('Java refusing the Java arguments', () => {
  it.each([
    ["Unrecognized VM option 'OptionInexistante'\nError: Could not create the Java Virtual Machine.", "Unrecognized VM option 'OptionInexistante'"],
    ['Unrecognized option: --bidule\nError: Could not create the Java Virtual Machine.', 'Unrecognized option: --bidule'],
    ['Invalid maximum heap size: -Xmx99T\nError: Could not create the Java Virtual Machine.', 'Invalid maximum heap size: -Xmx99T'],
    ['Error: Could not create the Java Virtual Machine.\nError: A fatal exception has occurred.', 'Error: Could not create the Java Virtual Machine.'],
    ["[Render thread/INFO]: Unrecognized VM option in a mod's text", null],
    ['java.lang.IllegalStateException: le monde est corrompu', null],
  ])('%j → %j', (log, refusal) => {
    expect(jvmRefusal(log)).toBe(refusal);
  });
});
