// Puts a project description into the page. The back end already sanitises it; the page still
// never hands it to innerHTML: it is parsed in an inert document (no script runs, no picture
// loads there), and only allowed elements and attributes are copied into the live one, so a
// description that got past the back end cannot run anything here either. The back end writes
// the parsed tree back within its bounds (size, nesting, elements, text); the copy holds to the
// same on the tree the page's own parser built, and a description past them is shown as text.
import { MODRINTH_SITE } from '../../logic/webAddresses';

/** The back end's bounds on what it writes: its output, the nodes it walks, the elements open at
 * once and the elements kept, beyond which the web view's layout takes more than a frame budget. */
export const MAX_HTML_LENGTH = 4 << 20;
export const MAX_NODES = 500_000;
export const MAX_NESTING = 128;
export const MAX_ELEMENTS = 5_000;
/** What is shown of a description as text: longer, a word without spaces takes seconds to lay out. */
export const MAX_TEXT_LENGTH = 128 << 10;

const ALLOWED_ELEMENTS = new Set(
  (
    'a abbr acronym area article aside b bdi bdo blockquote br caption center cite code col colgroup data dd del ' +
    'details dfn div dl dt em figcaption figure footer h1 h2 h3 h4 h5 h6 header hgroup hr i img ins kbd li map ' +
    'mark nav ol p pre q rp rt rtc ruby s samp small span strike strong sub summary sup table tbody td th thead ' +
    'time tr tt u ul var wbr'
  ).split(' '),
);

/** Elements that go with everything inside them. */
const DROPPED_WITH_CONTENT = new Set(['script', 'style', 'template', 'noscript', 'iframe', 'object', 'embed', 'svg', 'math']);

const TABLE_CELL = ['align', 'char', 'charoff'];
const ELEMENT_ATTRIBUTES: Record<string, string[]> = {
  a: ['href', 'hreflang'],
  bdo: ['dir'],
  blockquote: ['cite'],
  col: [...TABLE_CELL, 'span'],
  colgroup: [...TABLE_CELL, 'span'],
  del: ['cite', 'datetime'],
  ins: ['cite', 'datetime'],
  hr: ['align', 'size', 'width'],
  img: ['align', 'alt', 'height', 'src', 'width'],
  ol: ['start'],
  q: ['cite'],
  table: [...TABLE_CELL, 'summary'],
  tbody: TABLE_CELL,
  thead: TABLE_CELL,
  tr: TABLE_CELL,
  td: [...TABLE_CELL, 'colspan', 'headers', 'rowspan'],
  th: [...TABLE_CELL, 'colspan', 'headers', 'rowspan', 'scope'],
};

const URL_ATTRIBUTES = new Set(['href', 'src', 'cite']);
const LINK_SCHEMES = new Set(['http:', 'https:', 'mailto:']);

function allowedAttribute(element: string, name: string): boolean {
  return name === 'lang' || name === 'title' || (ELEMENT_ATTRIBUTES[element]?.includes(name) ?? false);
}

/** The URL as it may stand in the page, none when its scheme is not allowed. Read the way the
 * browser reads it, so that "java\tscript:" counts as what it is. An absolute URL is kept as
 * written; a relative one is resolved against the Modrinth site, as the back end resolves it,
 * never against the page's own address. */
function keptUrl(value: string): string | null {
  try {
    if (LINK_SCHEMES.has(new URL(value).protocol)) return value;
    return null;
  } catch {
    // Not absolute on its own: relative.
  }
  try {
    const resolved = new URL(value, MODRINTH_SITE);
    return LINK_SCHEMES.has(resolved.protocol) ? resolved.href : null;
  } catch {
    return null;
  }
}

/** The kept copy of an element, without its children; `drop` when it goes with its content, and
 * `unwrap` when only the element itself is dropped and its children stand in its place. */
function shallowCopy(source: Element, into: Document): Element | 'drop' | 'unwrap' {
  const name = source.localName;
  if (DROPPED_WITH_CONTENT.has(name) || source.namespaceURI !== 'http://www.w3.org/1999/xhtml') return 'drop';
  if (!ALLOWED_ELEMENTS.has(name)) return 'unwrap';
  const copy = into.createElement(name);
  for (const attribute of Array.from(source.attributes)) {
    if (attribute.namespaceURI !== null || !allowedAttribute(name, attribute.name)) continue;
    if (!URL_ATTRIBUTES.has(attribute.name)) {
      copy.setAttribute(attribute.name, attribute.value);
      continue;
    }
    const url = keptUrl(attribute.value);
    if (url !== null) copy.setAttribute(attribute.name, url);
  }
  if (name === 'a') copy.setAttribute('rel', 'noopener noreferrer');
  if (name === 'img') copy.setAttribute('loading', 'lazy');
  return copy;
}

/** The first `MAX_TEXT_LENGTH` characters of `text`, never half of a surrogate pair. */
function shownText(text: string): string {
  if (text.length <= MAX_TEXT_LENGTH) return text;
  const last = text.charCodeAt(MAX_TEXT_LENGTH - 1);
  return text.slice(0, last >= 0xd800 && last <= 0xdbff ? MAX_TEXT_LENGTH - 1 : MAX_TEXT_LENGTH);
}

/** The description as live nodes of `into`, built from an inert parse of `html`. The walk keeps
 * its own stack and goes in document order, so an unwrapped element's children land where it
 * stood. */
export function descriptionNodes(html: string, into: Document = document): DocumentFragment {
  const asText = () => {
    const fragment = into.createDocumentFragment();
    fragment.append(into.createTextNode(shownText(html)));
    return fragment;
  };
  if (html.length > MAX_HTML_LENGTH) return asText();
  const inert = new DOMParser().parseFromString(`<!doctype html><body>${html}`, 'text/html');
  const root = into.createDocumentFragment();
  /** `depth`: the copied elements `parent` is inside of, itself included. */
  const pending: { source: Node; parent: Node; depth: number }[] = [];
  const queueChildren = (source: Node, parent: Node, depth: number) => {
    for (let child = source.lastChild; child; child = child.previousSibling) pending.push({ source: child, parent, depth });
  };
  queueChildren(inert.body, root, 0);
  let nodes = 0;
  let elements = 0;
  while (pending.length > 0) {
    if (++nodes > MAX_NODES) return asText();
    const { source, parent, depth } = pending.pop()!;
    if (source.nodeType === Node.TEXT_NODE) {
      parent.appendChild(into.createTextNode(source.textContent ?? ''));
      continue;
    }
    if (source.nodeType !== Node.ELEMENT_NODE) continue;
    const copy = shallowCopy(source as Element, into);
    if (copy === 'drop') continue;
    if (copy === 'unwrap') {
      queueChildren(source, parent, depth);
      continue;
    }
    if (++elements > MAX_ELEMENTS || depth + 1 > MAX_NESTING) return asText();
    parent.appendChild(copy);
    queueChildren(source, copy, depth + 1);
  }
  return root;
}
