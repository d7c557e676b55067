import type { Profile, SkinListing } from '../bridge/records';

/** A cape as the previews show it: the profile's id and name, and its image address. */
export interface LookCape {
  id: string;
  name: string;
  texture: string;
}

/** What a preview draws: a skin texture (empty: none), its arm model and a cape. */
export interface SkinLook {
  texture: string;
  model: string;
  cape: LookCape | null;
}

export const SKIN_MODELS = [
  { id: 'classic', label: 'Classiques', hint: '4 pixels' },
  { id: 'slim', label: 'Fins', hint: '3 pixels' },
] as const;

export function lookCapes(profile: Profile): LookCape[] {
  return profile.capes.map((cape) => ({ id: cape.id, name: cape.name, texture: cape.url }));
}

/** The active cape's id, or null, so that wearing a skin keeps the worn cape. */
export function activeCapeId(profile: Profile): string | null {
  return profile.capes.find((cape) => cape.active)?.id ?? null;
}

/**
 * The look of the signed-in player: the profile's skin, else the default Steve of the installed
 * game, else nothing; the profile's active cape.
 */
export function currentLook(profile: Profile, listing: SkinListing): SkinLook {
  const steve = listing.defaults.find((entry) => entry.id === 'default-steve');
  const cape = profile.capes.find((candidate) => candidate.active);
  return {
    texture: profile.skin?.url ?? steve?.texture ?? '',
    model: profile.skin?.model ?? 'classic',
    cape: cape ? { id: cape.id, name: cape.name, texture: cape.url } : null,
  };
}
