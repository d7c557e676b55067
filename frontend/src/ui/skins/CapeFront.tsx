interface CapeFrontProps {
  texture: string;
  scale: number;
  class?: string;
}

/** The outer face of a cape (texels 1, 1 to 11, 17 of a texture twice as wide as tall). */
export function CapeFront({ texture, scale, class: extra }: CapeFrontProps) {
  return (
    <span
      aria-hidden="true"
      class={`cape-front pixelated ${extra ?? ''}`}
      style={{
        display: 'inline-block',
        width: `${10 * scale}px`,
        height: `${16 * scale}px`,
        backgroundImage: `url(${JSON.stringify(texture)})`,
        backgroundSize: `${64 * scale}px ${32 * scale}px`,
        backgroundPosition: `${-scale}px ${-scale}px`,
        backgroundRepeat: 'no-repeat',
      }}
    />
  );
}
