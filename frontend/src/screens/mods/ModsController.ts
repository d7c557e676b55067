import { StateHolder } from '../../logic/holder';
import type { ScreenContext, ScreenLifetime } from '../context';

// The mods screen and the Modrinth browser: its state grows with the screen.
export interface ModsState {}

export class ModsController extends StateHolder<ModsState> implements ScreenLifetime {
  constructor(protected readonly context: ScreenContext) {
    super({});
  }

  stop(): void {
    this.halt();
  }
}
