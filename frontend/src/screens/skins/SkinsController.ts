import { StateHolder } from '../../logic/holder';
import type { ScreenContext, ScreenLifetime } from '../context';

// The skins screen and the skin editor: its state grows with the screen.
export interface SkinsState {}

export class SkinsController extends StateHolder<SkinsState> implements ScreenLifetime {
  constructor(protected readonly context: ScreenContext) {
    super({});
  }

  stop(): void {
    this.halt();
  }
}
