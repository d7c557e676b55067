import { describe, expect, it } from 'vitest';
import type { Profile, SkinListing } from '../src/bridge/records';
import { flatSkinParts } from '../src/logic/flatSkin';
import { hitPose } from '../src/logic/hitReaction';
import { currentLook } from '../src/logic/skinLook';

describe('hitPose', () => {
  const h = (x: number) => 4 * x * (1 - x);
  const lean = (t: number) => 0.17 * Math.exp(-t / 150) * Math.sin((2 * Math.PI * t) / 360);
  const cases: { t: number; push: number; hop: number; what: string }[] = [
    { t: 0, push: 0, hop: 0, what: 'the hit itself' },
    { t: 140, push: 4 * (1 - 0.5 ** 3), hop: 3, what: 'top of the hop' },
    { t: 279.999, push: 4, hop: 0, what: 'end of the knock-back' },
    { t: 280, push: 4, hop: 0, what: 'start of the bounce' },
    { t: 350, push: 4, hop: 0.75, what: 'top of the bounce' },
    { t: 420, push: 4, hop: 0, what: 'start of the glide back' },
    { t: 580, push: 2, hop: 0, what: 'half-way back' },
    { t: 740, push: 0, hop: 0, what: 'back in place' },
    { t: -3, push: 4 * (1 - (1 + 3 / 280) ** 3), hop: 3 * h(-3 / 280), what: 'a first frame slightly early' },
  ];
  it.each(cases)('$what (t = $t)', ({ t, push, hop }) => {
    const pose = hitPose(t);
    expect(pose.push).toBeCloseTo(push, 3);
    expect(pose.hop).toBeCloseTo(hop, 3);
    expect(pose.lean).toBeCloseTo(lean(t), 9);
  });

  it('the wobble peaks near 0.17 radians and has died away at the end', () => {
    const peak = Math.max(...Array.from({ length: 741 }, (_, t) => Math.abs(hitPose(t).lean)));
    expect(peak).toBeLessThan(0.17);
    expect(peak).toBeGreaterThan(0.08);
    expect(Math.abs(hitPose(740).lean)).toBeLessThan(0.0013);
  });
});

describe('flatSkinParts', () => {
  const rows = (model: string, legacy: boolean) =>
    flatSkinParts(model, legacy).map(({ from, to, mirrored }) => [...from, ...to, mirrored]);

  it('a 64 × 64 classic skin: base layer then the six outer parts', () => {
    expect(rows('classic', false)).toEqual([
      [8, 8, 8, 8, 4, 0, false],
      [20, 20, 8, 12, 4, 8, false],
      [44, 20, 4, 12, 0, 8, false],
      [36, 52, 4, 12, 12, 8, false],
      [4, 20, 4, 12, 4, 20, false],
      [20, 52, 4, 12, 8, 20, false],
      [40, 8, 8, 8, 4, 0, false],
      [20, 36, 8, 12, 4, 8, false],
      [44, 36, 4, 12, 0, 8, false],
      [52, 52, 4, 12, 12, 8, false],
      [4, 36, 4, 12, 4, 20, false],
      [4, 52, 4, 12, 8, 20, false],
    ]);
  });

  it('a legacy texture mirrors the right limbs into the left ones and keeps only the hat', () => {
    expect(rows('classic', true)).toEqual([
      [8, 8, 8, 8, 4, 0, false],
      [20, 20, 8, 12, 4, 8, false],
      [44, 20, 4, 12, 0, 8, false],
      [44, 20, 4, 12, 12, 8, true],
      [4, 20, 4, 12, 4, 20, false],
      [4, 20, 4, 12, 8, 20, true],
      [40, 8, 8, 8, 4, 0, false],
    ]);
  });

  it('slim arms are 3 texels wide and leave the outer grid columns clear', () => {
    const parts = flatSkinParts('slim', false);
    const arms = parts.filter(({ from }) => from[1] !== 8 && from[0] >= 36);
    expect(arms.map(({ from, to }) => [from[2], to[0]])).toEqual([
      [3, 1],
      [3, 12],
      [3, 1],
      [3, 12],
    ]);
    const columns = new Set(parts.flatMap(({ from, to }) => Array.from({ length: from[2] }, (_, i) => to[0] + i)));
    expect(columns.has(0)).toBe(false);
    expect(columns.has(15)).toBe(false);
    expect(rows('slim', true)[3]).toEqual([44, 20, 3, 12, 12, 8, true]);
  });
});

describe('currentLook', () => {
  const listing = (withSteve: boolean): SkinListing => ({
    library: [],
    defaults: withSteve ? [{ id: 'default-steve', name: 'Steve', model: 'classic', texture: 'data:steve' }] : [],
  });
  const profile = (skin: Profile['skin'], capes: Profile['capes'] = []): Profile => ({ uuid: 'u', name: 'P', skin, capes });
  const capes = [
    { id: 'c1', name: 'Migrateur', url: 'https://t/c1', active: false },
    { id: 'c2', name: 'Vanille', url: 'https://t/c2', active: true },
    { id: 'c3', name: 'Autre', url: 'https://t/c3', active: true },
  ];
  const cases = [
    {
      what: "the profile's skin and its first active cape",
      profile: profile({ url: 'https://t/skin', model: 'slim' }, capes),
      withSteve: true,
      look: { texture: 'https://t/skin', model: 'slim', cape: { id: 'c2', name: 'Vanille', texture: 'https://t/c2' } },
    },
    {
      what: 'no skin: the default Steve',
      profile: profile(null, [capes[0]]),
      withSteve: true,
      look: { texture: 'data:steve', model: 'classic', cape: null },
    },
    {
      what: 'no skin and no installed game: nothing to draw',
      profile: profile(null),
      withSteve: false,
      look: { texture: '', model: 'classic', cape: null },
    },
  ];
  it.each(cases)('$what', ({ profile, withSteve, look }) => {
    expect(currentLook(profile, listing(withSteve))).toEqual(look);
  });
});
