// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { MODRINTH_SITE } from '../src/logic/webAddresses';
import { descriptionNodes, MAX_ELEMENTS, MAX_NESTING, MAX_TEXT_LENGTH } from '../src/screens/mods/safeHtml';

/** The description as the page would hold it, written back as HTML. */
function inserted(html: string): string {
  const holder = document.createElement('div');
  holder.append(descriptionNodes(html));
  return holder.innerHTML;
}

describe('inserting a description', () => {
  it.each([
    ['<p>texte <strong>gras</strong></p>', '<p>texte <strong>gras</strong></p>'],
    // Relative URLs are resolved against the Modrinth site, never against the page's address.
    ['<img src=x onerror="alert(1)">', `<img src="${MODRINTH_SITE}x" loading="lazy">`],
    ['<a href="/mod/sodium">s</a>', `<a href="${MODRINTH_SITE}mod/sodium" rel="noopener noreferrer">s</a>`],
    ['<a href="//cdn.example/p?q=1">p</a>', '<a href="https://cdn.example/p?q=1" rel="noopener noreferrer">p</a>'],
    ['<blockquote cite="../up#f">q</blockquote>', `<blockquote cite="${MODRINTH_SITE}up#f">q</blockquote>`],
    ['<script>alert(1)</script><style>p{}</style>après', 'après'],
    ['<a href="javascript:alert(1)">a</a>', '<a rel="noopener noreferrer">a</a>'],
    ['<a href="java\tscript:alert(1)">a</a>', '<a rel="noopener noreferrer">a</a>'],
    ['<a href=" JAVASCRIPT:alert(1)">a</a>', '<a rel="noopener noreferrer">a</a>'],
    ['<a href="https://example.org" target="_top" rel="opener">a</a>', '<a href="https://example.org" rel="noopener noreferrer">a</a>'],
    ['<img src="data:text/html,x">', '<img loading="lazy">'],
    ['<div onclick="x()" style="color:red" class="c"><font>garde</font></div>', '<div>garde</div>'],
    ['<svg><a href="https://example.org">dans svg</a></svg>fin', 'fin'],
    ['<iframe src="https://example.org"></iframe><form><input value="v"></form>', ''],
    ['<td align="center">case</td><table><tr><td align="left" onmouseover="x">c</td></tr></table>', 'case<table><tbody><tr><td align="left">c</td></tr></tbody></table>'],
  ])('%s', (html, expected) => {
    expect(inserted(html)).toBe(expected);
  });
});

// The bounds are read on the tree the parser built. Shapes whose tree only a browser's parser
// builds (formatting elements copied into later paragraphs, markup after raw-text names inside
// SVG and MathML) are laid out in the real web view by the description layout window test.
describe('a description beyond the bounds of the parsed tree', () => {
  it.each([
    ['spans', '<span>'.repeat(5000)],
    ['mismatched ends', '<span><div></span>'.repeat(3000)],
    ['end tags in values', '<i title="</i>">'.repeat(2000) + '<p>x</p>'],
    ['end tags in comments', '<div><!-- </div> -->'.repeat(2000)],
    ['elements past the budget', '<p>x</p>'.repeat(MAX_ELEMENTS + 1)],
    ['nesting past the bound', '<div>'.repeat(MAX_NESTING + 1) + 'x'],
    ['too long', 'a'.repeat((4 << 20) + 1)],
  ])('is shown as its text: %s', (_, html) => {
    const nodes = descriptionNodes(html);
    expect(nodes.childNodes.length).toBe(1);
    expect(nodes.firstChild?.nodeType).toBe(Node.TEXT_NODE);
    expect(nodes.textContent === html.slice(0, MAX_TEXT_LENGTH)).toBe(true);
  });

  it('shows as text no more than a frame can lay out, never half a character', () => {
    const html = 'a'.repeat(MAX_TEXT_LENGTH - 1) + '😀'.repeat(MAX_ELEMENTS) + '<p>x</p>'.repeat(MAX_ELEMENTS + 1);
    expect(descriptionNodes(html).textContent === 'a'.repeat(MAX_TEXT_LENGTH - 1)).toBe(true);
  });

  it('keeps ordinary descriptions, up to the bounds', () => {
    const paragraphs = '<p><b>x</b><i>y</i></p>'.repeat(MAX_ELEMENTS / 3 - 2) + '<ul><li>un<li>deux</ul><p>a<p>b';
    expect(descriptionNodes(paragraphs).querySelectorAll('*').length).toBe(3 * Math.floor(MAX_ELEMENTS / 3 - 2) + 5);
    expect(descriptionNodes('<p>x</p>'.repeat(MAX_ELEMENTS)).childNodes.length).toBe(MAX_ELEMENTS);
    const nested = '<div>'.repeat(MAX_NESTING) + 'x';
    expect(descriptionNodes(nested).querySelectorAll('div').length).toBe(MAX_NESTING);
    expect(inserted('<details><summary>Plus</summary><p>a<p>b</details>')).toBe(
      '<details><summary>Plus</summary><p>a</p><p>b</p></details>',
    );
  });
});
