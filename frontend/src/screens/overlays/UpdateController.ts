import type { UpdateInfo, UpdateProgress } from '../../bridge/records';
import { StateHolder } from '../../logic/holder';
import { errorText } from '../../logic/state';
import { Subscriptions } from '../../logic/subscriptions';
import type { ScreenContext, ScreenLifetime } from '../shared/context';

export interface UpdateOffer {
  info: UpdateInfo;
  installing: boolean;
  /** The downloaded share from 0 to 1, or null while unknown. */
  ratio: number | null;
  error: string | null;
}

export interface UpdateState {
  offer: UpdateOffer | null;
}

/**
 * The launcher's own update: checked once per page life as soon as the settings are known,
 * installed on request or at once when automatic updates are on, unless its installer already
 * ran and left this version running (each start would install it again).
 */
export class UpdateController extends StateHolder<UpdateState> implements ScreenLifetime {
  private readonly subscriptions = new Subscriptions();
  private checked = false;
  private unwatch: (() => void) | null = null;

  constructor(private readonly context: ScreenContext) {
    super({ offer: null });
  }

  start(): void {
    const { shell, deps } = this.context;
    this.subscriptions.keep(deps.listen<UpdateProgress>('update-progress', (progress) => this.onProgress(progress)));
    const watch = () => {
      const settings = shell.state.stored?.settings;
      if (settings && !this.checked) {
        this.checked = true;
        this.unwatch?.();
        void this.check(settings.autoUpdate);
      }
    };
    this.unwatch = shell.subscribe(watch);
    watch();
  }

  async stop(): Promise<void> {
    this.halt();
    this.unwatch?.();
    await this.subscriptions.release();
  }

  private async check(autoUpdate: boolean): Promise<void> {
    let info;
    try {
      info = await this.context.deps.api.checkUpdate();
    } catch {
      return;
    }
    if (!info) return;
    this.set({ offer: { info, installing: false, ratio: null, error: null } });
    if (autoUpdate && !info.triedBefore) await this.install();
  }

  /** "Installer et redémarrer": on success the launcher starts the installer and exits. */
  async install(): Promise<void> {
    const offer = this.state.offer;
    if (!offer || offer.installing) return;
    this.set({ offer: { ...offer, installing: true, ratio: null, error: null } });
    try {
      await this.context.deps.api.installUpdate();
    } catch (error) {
      const current = this.state.offer;
      if (current) this.set({ offer: { ...current, installing: false, error: errorText(error) } });
    }
  }

  /** "Plus tard": the offer is gone until the launcher starts again. */
  dismiss(): void {
    this.set({ offer: null });
  }

  private onProgress({ done, total }: UpdateProgress): void {
    const offer = this.state.offer;
    if (!offer) return;
    this.set({ offer: { ...offer, ratio: total ? done / total : null } });
  }
}
