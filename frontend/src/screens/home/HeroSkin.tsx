import type { Page } from '../page';

/**
 * The player's figure in the hero, 170 × 270 px. Until the 3D preview draws the current look, it is
 * the preview's empty box: a box of its size, hidden from assistive technology.
 */
export function HeroSkin(_props: { page: Page; animate: boolean }) {
  return <div class="hero-skin-box" style={{ width: '170px', height: '270px' }} aria-hidden="true" />;
}
