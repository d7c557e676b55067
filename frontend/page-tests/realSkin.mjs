// A skin laid out as the game lays a 64 × 64 texture: every face of every box has a colour of its
// own, and the outer layers are opaque only in their two top rows (a cap, a collar, cuffs), so a
// drawing that reads a face from the wrong place, or leaves out a layer, shows the wrong colour.
import { dataUrl, encodePng } from './png.mjs';

/** The six faces of a box of the given size whose texture starts at (u, v). */
function faces(name, u, v, width, height, depth) {
  return {
    [`${name} top`]: [u + depth, v, width, depth],
    [`${name} bottom`]: [u + depth + width, v, width, depth],
    [`${name} right`]: [u, v + depth, depth, height],
    [`${name} front`]: [u + depth, v + depth, width, height],
    [`${name} left`]: [u + depth + width, v + depth, depth, height],
    [`${name} back`]: [u + 2 * depth + width, v + depth, width, height],
  };
}

const INNER = {
  ...faces('head', 0, 0, 8, 8, 8),
  ...faces('body', 16, 16, 8, 12, 4),
  ...faces('right arm', 40, 16, 4, 12, 4),
  ...faces('left arm', 32, 48, 4, 12, 4),
  ...faces('right leg', 0, 16, 4, 12, 4),
  ...faces('left leg', 16, 48, 4, 12, 4),
};
const OUTER = {
  ...faces('hat', 32, 0, 8, 8, 8),
  ...faces('jacket', 16, 32, 8, 12, 4),
  ...faces('right sleeve', 40, 32, 4, 12, 4),
  ...faces('left sleeve', 48, 48, 4, 12, 4),
  ...faces('right trouser', 0, 32, 4, 12, 4),
  ...faces('left trouser', 0, 48, 4, 12, 4),
};
const OPAQUE_OUTER_ROWS = 2;

/** One colour per face, far enough apart that a neighbour's is never taken for it. */
export const REGION_COLOURS = Object.fromEntries(
  [...Object.keys(INNER), ...Object.keys(OUTER)].map((name, n) => [
    name,
    [40 + ((n * 37) % 200), 40 + ((n * 91) % 200), 40 + ((n * 53) % 200)],
  ]),
);

function texel(x, y) {
  for (const [name, [u, v, width, height]] of Object.entries(OUTER)) {
    if (x >= u && x < u + width && y >= v && y < v + Math.min(height, OPAQUE_OUTER_ROWS)) return [...REGION_COLOURS[name], 255];
  }
  for (const [name, [u, v, width, height]] of Object.entries(INNER)) {
    if (x >= u && x < u + width && y >= v && y < v + height) return [...REGION_COLOURS[name], 255];
  }
  return [0, 0, 0, 0];
}

export const REAL_SKIN_PNG = encodePng(64, 64, texel);
export const REAL_SKIN = dataUrl(REAL_SKIN_PNG);

/**
 * What the flat front view shows on its 16 × 32 grid: [face, x, y, width, height] in drawing
 * order, the outer layer over the inner one in its opaque rows. `armWidth` is 3 for slim arms.
 */
export function flatFrontRegions(armWidth = 4) {
  const a = armWidth;
  const front = [
    ['head front', 4, 0, 8, 8],
    ['body front', 4, 8, 8, 12],
    ['right arm front', 4 - a, 8, a, 12],
    ['left arm front', 12, 8, a, 12],
    ['right leg front', 4, 20, 4, 12],
    ['left leg front', 8, 20, 4, 12],
  ];
  const outer = { head: 'hat', body: 'jacket', 'right arm': 'right sleeve', 'left arm': 'left sleeve', 'right leg': 'right trouser', 'left leg': 'left trouser' };
  const over = front.map(([face, x, y, width]) => [`${outer[face.replace(' front', '')]} front`, x, y, width, OPAQUE_OUTER_ROWS]);
  return [...front, ...over];
}

/** The face expected at each cell of the flat view (null where nothing is drawn). */
export function flatFrontCells(armWidth = 4) {
  const cells = Array.from({ length: 32 }, () => Array(16).fill(null));
  for (const [face, x, y, width, height] of flatFrontRegions(armWidth)) {
    for (let dy = 0; dy < height; dy++) for (let dx = 0; dx < width; dx++) cells[y + dy][x + dx] = face;
  }
  return cells;
}

/** The face whose colour is nearest to [r, g, b], with the distance. */
export function nearestFace(rgb) {
  let best = null;
  for (const [name, colour] of Object.entries(REGION_COLOURS)) {
    const distance = Math.hypot(...colour.map((c, i) => c - rgb[i]));
    if (!best || distance < best.distance) best = { name, distance };
  }
  return best;
}
