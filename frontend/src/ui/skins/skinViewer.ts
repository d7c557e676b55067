/**
 * The 3D viewer itself, with three.js and skinview3d: its own module, which the page loads only
 * once a 3D preview is shown, so that the first screen does not wait for it.
 */
import { IdleAnimation, SkinViewer } from 'skinview3d';
import { attachHitReaction } from '../../logic/hitReaction';
import type { SkinLook } from '../../logic/skinLook';

export interface SkinViewerOptions {
  look: SkinLook;
  width: number;
  height: number;
  /** Idle animation and hit motion; the system's reduced-motion preference still wins. */
  animate: boolean;
}

function prefersReducedMotion(): boolean {
  return typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;
}

/** Builds the viewer on the canvas and installs the hit reaction; answers what tears both down. */
export function startSkinViewer(canvas: HTMLCanvasElement, props: SkinViewerOptions): () => void {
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
