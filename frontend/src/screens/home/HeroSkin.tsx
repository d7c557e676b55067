import { currentLook, type SkinLook } from '../../logic/skinLook';
import { SkinPreview3D } from '../../ui/skins/SkinPreview3D';
import { useHeld } from '../../ui/useHeld';
import type { HomePage } from './homePage';

const NO_LOOK: SkinLook = { texture: '', model: 'classic', cape: null };

/** The player's figure in the hero, 170 × 270 px: the 3D preview of the current look. */
export function HeroSkin({ page, animate }: { page: HomePage; animate: boolean }) {
  const { profile, skins } = useHeld(page.shell);
  return <SkinPreview3D look={profile ? currentLook(profile, skins) : NO_LOOK} width={170} height={270} animate={animate} />;
}
