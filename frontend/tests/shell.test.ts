import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { systemClock } from '../src/logic/clock';
import type { ShellController } from '../src/logic/shell';
import { createShell } from '../src/logic/wire';
import { FakeBridge } from '../test-support/fakeBridge';
import { profile, stored, withAccounts } from '../test-support/fixtures';

let reduced: boolean[] = [];

function boot(bridge: FakeBridge): { shell: ShellController; done: Promise<void> } {
  const shell = createShell(bridge, systemClock, (on) => reduced.push(on));
  return { shell, done: shell.start() };
}

const flush = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
  reduced = [];
});
afterEach(() => {
  vi.useRealTimers();
});

describe('boot', () => {
  type Restore = 'profile' | 'null' | 'fails';
  const cases: { onboarded: boolean; restore: Restore; stage: string; login: object }[] = [
    { onboarded: false, restore: 'profile', stage: 'onboarding-accounts', login: { kind: 'idle' } },
    { onboarded: false, restore: 'null', stage: 'onboarding-accounts', login: { kind: 'idle' } },
    { onboarded: false, restore: 'fails', stage: 'onboarding-accounts', login: { kind: 'idle' } },
    { onboarded: true, restore: 'profile', stage: 'app', login: { kind: 'idle' } },
    { onboarded: true, restore: 'null', stage: 'signin', login: { kind: 'idle' } },
    {
      onboarded: true,
      restore: 'fails',
      stage: 'signin',
      login: { kind: 'error', message: 'Erreur réseau : hors ligne' },
    },
  ];
  it.each(cases)('onboarded $onboarded, restore $restore → $stage', async ({ onboarded, restore, stage, login }) => {
    const steve = profile('Steve');
    const bridge = new FakeBridge({
      get_stored: () => withAccounts(['Steve'], 'Steve', onboarded),
      restore_session: () => {
        if (restore === 'fails') throw 'Erreur réseau : hors ligne';
        return restore === 'profile' ? steve : null;
      },
    });
    const { shell, done } = boot(bridge);
    await done;
    expect(shell.state.stage).toBe(stage);
    expect(shell.state.login).toEqual(login);
    expect(shell.state.profile).toEqual(restore === 'profile' ? steve : null);
    expect(shell.state.error).toBeNull();
  });

  it('sends get_stored together with restore_session, the rest at once; an onboarded stage waits for both', async () => {
    const bridge = new FakeBridge({ get_stored: () => withAccounts(['Steve'], 'Steve') }).hold('restore_session');
    const { shell, done } = boot(bridge);
    await flush();
    const launcher = bridge.commands().filter((c) => !c.startsWith('plugin:'));
    expect(launcher).toEqual(['restore_session', 'get_stored', 'system_info', 'get_catalogue', 'list_skins']);
    expect(bridge.commands()).toEqual(
      expect.arrayContaining(['plugin:window|is_maximized', 'plugin:event|listen']),
    );
    expect(shell.state.stage).toBe('loading');
    bridge.settle('restore_session', { value: profile('Steve') });
    await done;
    expect(bridge.commands().filter((c) => c === 'get_stored')).toHaveLength(1);
    expect(shell.state.stage).toBe('app');
  });

  it('shows the accounts step of a first start without waiting for restore_session', async () => {
    const bridge = new FakeBridge({ get_stored: () => stored() }).hold('restore_session');
    const { shell, done } = boot(bridge);
    await flush();
    expect(shell.state.stage).toBe('onboarding-accounts');
    expect(shell.state.stored?.onboarded).toBe(false);
    expect(shell.state.profile).toBeNull();
    bridge.settle('restore_session', { error: 'Erreur réseau : hors ligne' });
    await done;
    expect(shell.state.stage).toBe('onboarding-accounts');
    expect(shell.state.login).toEqual({ kind: 'idle' });
    expect(shell.state.error).toBeNull();
    expect(bridge.commands().filter((c) => c === 'get_stored')).toHaveLength(1);
  });

  it('a first start takes a late restore: its profile, and the accounts it brought in, keeping the settings changed', async () => {
    let reads = 0;
    const bridge = new FakeBridge({
      get_stored: () => (++reads === 1 ? withAccounts([], null, false) : withAccounts(['Steve'], 'Steve', false)),
    }).hold('restore_session');
    const { shell, done } = boot(bridge);
    await flush();
    expect(shell.state.stage).toBe('onboarding-accounts');
    shell.changeSettings({ crashReports: true });
    bridge.settle('restore_session', { value: profile('Steve') });
    await done;
    expect(reads).toBe(2);
    expect(shell.state.stage).toBe('onboarding-accounts');
    expect(shell.state.profile).toEqual(profile('Steve'));
    expect(shell.state.stored?.accounts.map((a) => a.name)).toEqual(['Steve']);
    expect(shell.state.stored?.activeAccount).toBe('uuid-Steve');
    expect(shell.state.stored?.settings.crashReports).toBe(true);
  });

  it('a late restore on a first start leaves the profile that a sign-in brought first', async () => {
    const bridge = new FakeBridge({
      get_stored: () => withAccounts(['Alex'], 'Alex', false),
      login: () => profile('Alex'),
    }).hold('restore_session');
    const { shell, done } = boot(bridge);
    await flush();
    await shell.addAccount();
    expect(shell.state.profile).toEqual(profile('Alex'));
    bridge.settle('restore_session', { value: profile('Steve') });
    await done;
    expect(shell.state.profile).toEqual(profile('Alex'));
  });

  it('reads the store again when the restore made an account active after the first read', async () => {
    let reads = 0;
    const bridge = new FakeBridge({
      restore_session: () => profile('Steve'),
      get_stored: () => (++reads === 1 ? withAccounts([], null) : withAccounts(['Steve'], 'Steve')),
    });
    const { shell, done } = boot(bridge);
    await done;
    expect(reads).toBe(2);
    expect(shell.state.stage).toBe('app');
    expect(shell.state.stored?.activeAccount).toBe('uuid-Steve');
  });

  it('shows a catalogue failure as the error text and ignores the other two', async () => {
    const bridge = new FakeBridge({
      get_stored: () => withAccounts(['Alex'], 'Alex'),
      restore_session: () => profile('Alex'),
      get_catalogue: () => {
        throw 'Impossible de récupérer la configuration du jeu. Vérifie ta connexion Internet.';
      },
      system_info: () => {
        throw 'boom';
      },
      list_skins: () => {
        throw 'boom';
      },
    });
    const { shell, done } = boot(bridge);
    await done;
    await flush();
    expect(shell.state.error).toBe(
      'Impossible de récupérer la configuration du jeu. Vérifie ta connexion Internet.',
    );
    expect(shell.state.systemInfo).toBeNull();
  });

  it('keeps a failed store read on the loading view with its text, and a retry reads again', async () => {
    let fail = true;
    const bridge = new FakeBridge({
      get_stored: () => {
        if (fail) throw 'Erreur disque : refusé';
        return stored();
      },
    });
    const { shell, done } = boot(bridge);
    await done;
    expect(shell.state.stage).toBe('loading');
    expect(shell.state.bootError).toBe('Erreur disque : refusé');
    fail = false;
    await shell.retryBoot();
    expect(shell.state.stage).toBe('onboarding-accounts');
    expect(shell.state.bootError).toBeNull();
  });

  it('applies the zoom and reduced motion of the stored settings, and again when they change', async () => {
    const settings = { ...stored().settings, scale: 125, animations: 'reduced' };
    const bridge = new FakeBridge({ get_stored: () => stored({ settings }) });
    const { shell, done } = boot(bridge);
    await done;
    expect(bridge.callsOf('plugin:webview|set_webview_zoom').map((c) => c.args)).toEqual([
      { label: 'main', value: 1.25 },
    ]);
    expect(reduced).toEqual([true]);
    shell.changeSettings({ animations: 'system' });
    expect(reduced).toEqual([true, false]);
  });
});

describe('settings save', () => {
  it('sends one save_settings with the whole last object 300 ms after the last change', async () => {
    const bridge = new FakeBridge({ get_stored: () => withAccounts(['Steve'], 'Steve') });
    const { shell, done } = boot(bridge);
    await done;
    shell.changeSettings({ memoryGb: 5 });
    await vi.advanceTimersByTimeAsync(100);
    shell.changeSettings({ memoryGb: 6 });
    await vi.advanceTimersByTimeAsync(100);
    shell.changeSettings({ javaArgs: '-Xss2m' });
    expect(shell.state.stored?.settings.memoryGb).toBe(6);
    await vi.advanceTimersByTimeAsync(299);
    expect(bridge.callsOf('save_settings')).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    const saves = bridge.callsOf('save_settings');
    expect(saves).toHaveLength(1);
    expect(saves[0].args).toEqual({
      settings: { ...withAccounts([], null).settings, memoryGb: 6, javaArgs: '-Xss2m' },
    });
  });

  it('shows a failed save in the error alert and keeps the new values', async () => {
    const bridge = new FakeBridge({
      get_stored: () => stored(),
      save_settings: () => {
        throw "Impossible d'enregistrer les réglages : disque plein";
      },
    });
    const { shell, done } = boot(bridge);
    await done;
    shell.changeSettings({ crashReports: true });
    await vi.advanceTimersByTimeAsync(300);
    expect(shell.state.error).toBe("Impossible d'enregistrer les réglages : disque plein");
    expect(shell.state.stored?.settings.crashReports).toBe(true);
  });
});

describe('accounts and errors', () => {
  async function booted(bridge: FakeBridge) {
    const { shell, done } = boot(bridge);
    await done;
    return shell;
  }

  it('a failed sign-in sets the sign-in error; a later success goes back to idle', async () => {
    let fail = true;
    const bridge = new FakeBridge({
      get_stored: () => stored(),
      login: () => {
        if (fail) throw 'Connexion annulée.';
        return profile('Steve');
      },
    }).hold('login');
    const shell = await booted(bridge);
    const first = shell.addAccount();
    expect(shell.state.login).toEqual({ kind: 'waiting' });
    bridge.settle('login', { error: 'Connexion annulée.' });
    await first;
    expect(shell.state.login).toEqual({ kind: 'error', message: 'Connexion annulée.' });
    expect(shell.state.error).toBeNull();
    fail = false;
    const second = shell.addAccount();
    bridge.settle('login', { value: profile('Steve') });
    await second;
    expect(shell.state.login).toEqual({ kind: 'idle' });
    expect(shell.state.profile?.name).toBe('Steve');
  });

  it('a second request while the sign-in waits starts no second sign-in', async () => {
    const bridge = new FakeBridge({ get_stored: () => stored() }).hold('login');
    const shell = await booted(bridge);
    const first = shell.addAccount();
    const second = shell.addAccount();
    await second;
    expect(shell.state.login).toEqual({ kind: 'waiting' });
    bridge.settle('login', { value: profile('Steve') });
    await first;
    expect(bridge.calls.filter((call) => call.command === 'login')).toHaveLength(1);
    expect(shell.state.login).toEqual({ kind: 'idle' });
  });

  it('adding a second account keeps the current profile', async () => {
    const bridge = new FakeBridge({
      get_stored: () => withAccounts(['Steve'], 'Steve'),
      restore_session: () => profile('Steve'),
      login: () => profile('Alex'),
    });
    const shell = await booted(bridge);
    await shell.addAccount();
    expect(shell.state.profile?.name).toBe('Steve');
  });

  it('account switching and removal failures go to the error alert; the later one wins', async () => {
    const bridge = new FakeBridge({
      get_stored: () => withAccounts(['Steve', 'Alex'], 'Steve'),
      restore_session: () => profile('Steve'),
      use_account: () => {
        throw 'Ce compte doit se reconnecter.';
      },
      remove_account: () => {
        throw 'Coffre du système indisponible : verrouillé';
      },
    });
    const shell = await booted(bridge);
    await shell.makeMainAccount('uuid-Alex');
    expect(shell.state.error).toBe('Ce compte doit se reconnecter.');
    expect(shell.state.profile?.name).toBe('Steve');
    await shell.dropAccount('uuid-Alex');
    expect(shell.state.error).toBe('Coffre du système indisponible : verrouillé');
    shell.clearError();
    expect(shell.state.error).toBeNull();
  });

  it('dropping the last account in the app leads to sign-in', async () => {
    let accounts = ['Steve'];
    const bridge = new FakeBridge({
      get_stored: () => withAccounts(accounts, accounts[0] ?? null),
      restore_session: () => profile('Steve'),
      remove_account: () => {
        accounts = [];
        return null;
      },
    });
    const shell = await booted(bridge);
    expect(shell.state.stage).toBe('app');
    await shell.dropAccount('uuid-Steve');
    expect(shell.state.stage).toBe('signin');
    expect(shell.state.stored?.accounts).toEqual([]);
  });

  it('continue on sign-in: null changes nothing, a profile opens the app, a failure sets the sign-in error', async () => {
    const answers: unknown[] = [null, null, 'La connexion a expiré, réessaie.', profile('Steve')];
    const bridge = new FakeBridge({
      get_stored: () => withAccounts(['Steve'], null),
      restore_session: () => {
        const next = answers.shift();
        if (typeof next === 'string') throw next;
        return next;
      },
    });
    const shell = await booted(bridge);
    expect(shell.state.stage).toBe('signin');
    await shell.continueFromAccounts();
    expect(shell.state.stage).toBe('signin');
    expect(shell.state.login).toEqual({ kind: 'idle' });
    await shell.continueFromAccounts();
    expect(shell.state.login).toEqual({ kind: 'error', message: 'La connexion a expiré, réessaie.' });
    await shell.continueFromAccounts();
    expect(shell.state.stage).toBe('app');
  });

  it('onboarding: continue, back, and start that retries after a failure', async () => {
    let finishFails = true;
    let onboarded = false;
    const bridge = new FakeBridge({
      get_stored: () => withAccounts(['Steve'], 'Steve', onboarded),
      restore_session: () => profile('Steve'),
      finish_onboarding: () => {
        if (finishFails) throw "Impossible d'enregistrer les réglages : x";
        onboarded = true;
        return null;
      },
    });
    const shell = await booted(bridge);
    expect(shell.state.stage).toBe('onboarding-accounts');
    await shell.continueFromAccounts();
    expect(shell.state.stage).toBe('onboarding-done');
    expect(bridge.commands().at(-1)).not.toBe('restore_session');
    shell.backToAccounts();
    expect(shell.state.stage).toBe('onboarding-accounts');
    await shell.continueFromAccounts();
    await shell.startFromSummary();
    expect(shell.state.stage).toBe('onboarding-done');
    expect(shell.state.error).toBeNull();
    finishFails = false;
    await shell.startFromSummary();
    expect(shell.state.stage).toBe('app');
    expect(shell.state.stored?.onboarded).toBe(true);
  });
});
