import './preview.css';
import { useEffect, useRef } from 'preact/hooks';
import type { SkinViewerOptions } from './skinViewer';

type SkinPreview3DProps = Omit<SkinViewerOptions, 'animate'> & Partial<Pick<SkinViewerOptions, 'animate'>>;

/** The player in 3D: drag to turn, click to make it flinch. An empty texture draws nothing. */
export function SkinPreview3D({ look, width, height, animate = true }: SkinPreview3DProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const capeTexture = look.cape?.texture ?? null;
  useEffect(() => {
    if (!canvas.current || !look.texture) return;
    const target = canvas.current;
    let stop: (() => void) | undefined;
    let removed = false;
    // three.js and skinview3d come with the first preview shown, not with the first screen.
    import('./skinViewer')
      .then(({ startSkinViewer }) => {
        if (!removed) stop = startSkinViewer(target, { look, width, height, animate });
      })
      .catch(() => {}); // without its module, the preview stays an empty canvas
    return () => {
      removed = true;
      stop?.();
    };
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
