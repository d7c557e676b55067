/**
 * The rectangles that the flat front view copies from a skin texture, in drawing order, on a grid
 * of 16 × 32 texels. "Right" and "left" are the character's: its right arm is on the viewer's left.
 */

export interface FlatSkinPart {
  /** Texture rectangle: x, y, width, height in texels. */
  from: readonly [number, number, number, number];
  /** Top-left corner of its place on the grid. */
  to: readonly [number, number];
  /** Drawn flipped horizontally inside its place. */
  mirrored: boolean;
}

const part = (
  from: FlatSkinPart['from'],
  to: FlatSkinPart['to'],
  mirrored = false,
): FlatSkinPart => ({ from, to, mirrored });

/** `legacy`: the texture is 32 texels tall, without left limbs or outer layers but the hat. */
export function flatSkinParts(model: string, legacy: boolean): FlatSkinPart[] {
  const a = model === 'slim' ? 3 : 4;
  const base = [
    part([8, 8, 8, 8], [4, 0]),
    part([20, 20, 8, 12], [4, 8]),
    part([44, 20, a, 12], [4 - a, 8]),
    legacy ? part([44, 20, a, 12], [12, 8], true) : part([36, 52, a, 12], [12, 8]),
    part([4, 20, 4, 12], [4, 20]),
    legacy ? part([4, 20, 4, 12], [8, 20], true) : part([20, 52, 4, 12], [8, 20]),
  ];
  const hat = part([40, 8, 8, 8], [4, 0]);
  if (legacy) return [...base, hat];
  return [
    ...base,
    hat,
    part([20, 36, 8, 12], [4, 8]),
    part([44, 36, a, 12], [4 - a, 8]),
    part([52, 52, a, 12], [12, 8]),
    part([4, 36, 4, 12], [4, 20]),
    part([4, 52, 4, 12], [8, 20]),
  ];
}
