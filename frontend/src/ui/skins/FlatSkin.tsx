import { useEffect, useRef } from 'preact/hooks';
import { flatSkinParts } from '../../logic/flatSkin';

interface FlatSkinProps {
  texture: string;
  model: string;
  scale: number;
  class?: string;
}

/** Draws the flat front view; a texture that does not load leaves the previous picture. */
function drawFlatSkin(canvas: HTMLCanvasElement, image: HTMLImageElement, model: string, scale: number) {
  const context = canvas.getContext('2d');
  if (!context) return;
  context.setTransform(1, 0, 0, 1, 0, 0);
  context.clearRect(0, 0, canvas.width, canvas.height);
  context.imageSmoothingEnabled = false;
  context.scale(scale, scale);
  for (const { from, to, mirrored } of flatSkinParts(model, image.naturalHeight === 32)) {
    const [x, y, width, height] = from;
    if (!mirrored) {
      context.drawImage(image, x, y, width, height, to[0], to[1], width, height);
      continue;
    }
    context.save();
    context.translate(to[0] + width, to[1]);
    context.scale(-1, 1);
    context.drawImage(image, x, y, width, height, 0, 0, width, height);
    context.restore();
  }
}

/** The whole player seen from the front, texel by texel, on a 16 × 32 grid. */
export function FlatSkin({ texture, model, scale, class: extra }: FlatSkinProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const image = new Image();
    image.crossOrigin = 'anonymous';
    let current = true;
    image.onload = () => {
      if (current && canvas.current) drawFlatSkin(canvas.current, image, model, scale);
    };
    image.src = texture;
    return () => {
      current = false;
    };
  }, [texture, model, scale]);
  return (
    <canvas
      ref={canvas}
      width={16 * scale}
      height={32 * scale}
      aria-hidden="true"
      class={`pixelated ${extra ?? ''}`}
    />
  );
}
