// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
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
    ['<img src=x onerror="alert(1)">', '<img src="x" loading="lazy">'],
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
