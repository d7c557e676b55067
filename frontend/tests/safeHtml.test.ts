// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { MODRINTH_SITE } from '../src/logic/webAddresses';
import { htmlWithinBounds } from '../src/screens/mods/descriptionBounds';
import { descriptionNodes } from '../src/screens/mods/safeHtml';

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

describe('a description beyond the parse bounds', () => {
  const openFormatting =
    '<p>' + Array.from({ length: 3650 }, (_, i) => `<b x=${i}>`).join('') + '</p>' + '<p>x</p>'.repeat(3650);
  it.each([
    ['formatting left open', openFormatting],
    ['formatting closed by their parents', Array.from({ length: 200 }, (_, i) => `<div><b x=${i}></div>`).join('') + '<p>x</p>'],
    ['spans', '<span>'.repeat(300_000)],
    ['mismatched ends', '<span><div></span>'.repeat(20_000)],
    ['end tags in values', '<i title="</i>">'.repeat(2000) + '<p>x</p>'],
    ['end tags in comments', '<div><!-- </div> -->'.repeat(2000)],
    ['end tags in raw text', '<div><textarea></div></textarea>'.repeat(2000)],
    // Raw-text names are ordinary elements in SVG and MathML: what follows them is markup.
    ['style inside MathML', '<math><mi><mglyph><style>' + openFormatting],
    ['plaintext inside SVG', '<svg><plaintext>' + '<span>'.repeat(5000)],
    ['script inside SVG', '<svg><script>' + '<span>'.repeat(5000)],
    ['too long', 'a'.repeat((4 << 20) + 1)],
  ])('is shown as its text: %s', (_, html) => {
    const nodes = descriptionNodes(html);
    expect(nodes.childNodes.length).toBe(1);
    expect(nodes.firstChild?.nodeType).toBe(Node.TEXT_NODE);
    expect(nodes.textContent === html).toBe(true);
  });

  it('keeps ordinary descriptions', () => {
    const html = '<p><b>x</b><i>y</i></p>'.repeat(2000) + '<ul><li>un<li>deux</ul><p>a<p>b';
    expect(htmlWithinBounds(html)).toBe(true);
    expect(inserted('<details><summary>Plus</summary><p>a<p>b</details>')).toBe(
      '<details><summary>Plus</summary><p>a</p><p>b</p></details>',
    );
  });
});
