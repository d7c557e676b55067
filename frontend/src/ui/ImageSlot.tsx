import { useState } from 'preact/hooks';

interface ImageSlotProps {
  url: string | null;
  size?: number;
  radius?: number;
}

/** A square slot holding a picture that covers it, loaded lazily; a picture that fails leaves it empty. */
export function ImageSlot({ url, size = 44, radius = 6 }: ImageSlotProps) {
  const [failed, setFailed] = useState(false);
  const shown = url !== null && !failed;
  return (
    <span
      class="image-slot mc-slot"
      aria-hidden="true"
      style={{ width: `${size}px`, height: `${size}px`, '--mc-radius': `${radius}px` }}
    >
      {shown && <img src={url} alt="" loading="lazy" onError={() => setFailed(true)} />}
    </span>
  );
}
