import { useState } from 'preact/hooks';
import type { ProjectPage } from '../../bridge/records';

type Picture = ProjectPage['gallery'][number];

/** The shown picture, fitted in a 16:9 box, and a row of thumbnails when there are two or more. */
export function ProjectGallery({ pictures }: { pictures: Picture[] }) {
  const [selected, setSelected] = useState(0);
  const shownIndex = Math.min(selected, pictures.length - 1);
  const shown = pictures[shownIndex];
  return (
    <div class="gallery">
      <figure class="gallery-figure">
        <div class="gallery-frame">
          <img src={shown.rawUrl ?? shown.url} alt={shown.title ?? ''} />
        </div>
        {shown.title && <figcaption class="gallery-caption">{shown.title}</figcaption>}
      </figure>
      {pictures.length > 1 && (
        <div class="gallery-thumbs">
          {pictures.map((picture, index) => (
            <button
              key={`${index}:${picture.url}`}
              type="button"
              class="gallery-thumb"
              aria-label={picture.title || `Image ${index + 1}`}
              aria-pressed={index === shownIndex}
              onClick={() => setSelected(index)}
            >
              <img src={picture.url} alt="" loading="lazy" />
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
