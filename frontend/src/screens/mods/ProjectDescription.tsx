import { useEffect, useRef } from 'preact/hooks';
import { opensLink } from './modsModel';
import { descriptionNodes } from './safeHtml';

/**
 * The project's sanitised description. A click on a link never navigates the page: a plain click
 * on an http or https address goes to the default browser, anything else opens nothing.
 */
export function ProjectDescription({ html, onOpenLink }: { html: string; onOpenLink(url: string): void }) {
  const holder = useRef<HTMLDivElement>(null);
  useEffect(() => {
    holder.current?.replaceChildren(descriptionNodes(html));
  }, [html]);

  const onClick = (event: MouseEvent) => {
    const link = (event.target as Element | null)?.closest?.('a, area');
    if (!link || !holder.current?.contains(link)) return;
    event.preventDefault();
    const href = link.getAttribute('href');
    if (event.type === 'click' && opensLink(href, event.button) && href !== null) onOpenLink(href);
  };

  return <div ref={holder} id="mod-description-body" class="project-description selectable" onClick={onClick} onAuxClick={onClick} />;
}
