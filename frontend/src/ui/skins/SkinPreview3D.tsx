import './preview.css';
import { useEffect, useRef } from 'preact/hooks';
import { IdleAnimation, SkinViewer } from 'skinview3d';
import { attachHitReaction } from '../../logic/hitReaction';
import type { SkinLook } from '../../logic/skinLook';

interface SkinPreview3DProps {
  look: SkinLook;
  width: number;
  height: number;
  /** Idle animation and hit motion; the system's reduced-motion preference still wins. */
  animate?: boolean;
}

function prefersReducedMotion(): boolean {
  return typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;
}

/** Builds the viewer on the canvas and installs the hit reaction; answers what tears both down. */
export function startSkinViewer(canvas: HTMLCanvasElement, props: Required<SkinPreview3DProps>): () => void {
  const { look, width, height, animate } = props;
  const viewer = new SkinViewer({
    canvas,
    width,
    height,
    skin: look.texture,
    model: look.model === 'slim' ? 'slim' : 'default',
    cape: look.cape ? look.cape.texture : undefined,
    zoom: 0.82,
    fov: 40,
  });
  viewer.controls.enableZoom = false;
  viewer.controls.enablePan = false;
  viewer.controls.minPolarAngle = Math.PI / 2;
  viewer.controls.maxPolarAngle = Math.PI / 2;
  const motion = animate && !prefersReducedMotion();
  // Setting an animation resets the player's pose: turn it afterwards.
  if (motion) viewer.animation = new IdleAnimation();
  viewer.playerObject.rotation.y = -0.45;
  const detach = attachHitReaction(viewer, canvas, motion);
  return () => {
    detach();
    viewer.dispose();
  };
}

/** The player in 3D: drag to turn, click to make it flinch. An empty texture draws nothing. */
export function SkinPreview3D({ look, width, height, animate = true }: SkinPreview3DProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const capeTexture = look.cape?.texture ?? null;
  useEffect(() => {
    if (!canvas.current || !look.texture) return;
    return startSkinViewer(canvas.current, { look, width, height, animate });
  }, [look.texture, look.model, capeTexture, width, height, animate]);

  if (!look.texture) {
    return <div class="skin-preview-3d empty" style={{ width: `${width}px`, height: `${height}px` }} aria-hidden="true" />;
  }
  return (
    <canvas
      ref={canvas}
      class="skin-preview-3d"
      width={width}
      height={height}
      style={{ width: `${width}px`, height: `${height}px` }}
      aria-label="Aperçu 3D de ton skin"
    />
  );
}
