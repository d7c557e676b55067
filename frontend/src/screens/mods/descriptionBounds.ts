// The bounds a description must stay within before the page parses it, the same as the back
// end's: beyond them the browser's parser builds trees deep or wide enough to freeze the page
// (formatting elements left open are copied into every later paragraph). The scan may count an
// element the parser never opens, never the reverse.

export const MAX_HTML_LENGTH = 4 << 20;
export const MAX_NESTING = 128;
export const MAX_OPEN_FORMATTING = 32;
export const MAX_COPIES = 100_000;
export const MAX_NODES = 500_000;

const FORMATTING = new Set('a b big code em font i nobr s small strike strong tt u'.split(' '));
/** Void elements, and those closed by their next sibling. */
const UNCOUNTED = new Set(
  'area base br col embed hr img input link meta param source track wbr p li dt dd tr td th tbody thead tfoot option optgroup rb rt rp rtc'.split(
    ' ',
  ),
);
/** Elements whose content the parser reads as text up to their own end tag. */
const RAW_TEXT = new Set('script style textarea title xmp iframe noembed noframes'.split(' '));

const SPACE = /[\t\n\f\r ]/;
const LETTER = /[A-Za-z]/;

class HtmlScan {
  private at = 0;
  private readonly open: string[] = [];
  private readonly openFormatting = new Map<string, number>();
  private formattingOpen = 0;
  private copies = 0;

  constructor(private readonly html: string) {}

  withinBounds(): boolean {
    const html = this.html;
    while (this.at < html.length) {
      const open = html.indexOf('<', this.at);
      if (open < 0) break;
      this.at = open + 1;
      if (this.at >= html.length) break;
      const next = html[this.at];
      if (next === '!' || next === '?') {
        this.skipMarkupDeclaration();
      } else if (next === '/') {
        this.at += 1;
        if (this.at < html.length && LETTER.test(html[this.at])) this.endTag(this.readName());
      } else if (LETTER.test(next)) {
        if (!this.startTag(this.readName())) return false;
      }
      if (this.copies > MAX_COPIES) return false;
    }
    return true;
  }

  private readName(): string {
    const start = this.at;
    while (this.at < this.html.length && !SPACE.test(this.html[this.at]) && this.html[this.at] !== '/' && this.html[this.at] !== '>') {
      this.at += 1;
    }
    return this.html.slice(start, this.at).toLowerCase();
  }

  /** Past the attributes and the ">" of a tag, quoted values read whole. */
  private skipAttributes(): void {
    const html = this.html;
    while (this.at < html.length && html[this.at] !== '>') {
      if (html[this.at] === '=') {
        this.at += 1;
        while (this.at < html.length && SPACE.test(html[this.at])) this.at += 1;
        const quote = html[this.at];
        if (quote === '"' || quote === "'") {
          const close = html.indexOf(quote, this.at + 1);
          this.at = close < 0 ? html.length : close + 1;
        }
        continue;
      }
      this.at += 1;
    }
    if (this.at < html.length) this.at += 1;
  }

  /** Comments, doctype and processing instructions: nothing in them is a tag. */
  private skipMarkupDeclaration(): void {
    const html = this.html;
    if (html.startsWith('!--', this.at)) {
      const body = this.at + 3;
      if (html.startsWith('>', body) || html.startsWith('->', body)) {
        this.at = html.indexOf('>', body) + 1;
        return;
      }
      let at = html.indexOf('--', body);
      while (at >= 0) {
        if (html.startsWith('-->', at)) {
          this.at = at + 3;
          return;
        }
        if (html.startsWith('--!>', at)) {
          this.at = at + 4;
          return;
        }
        at = html.indexOf('--', at + 1);
      }
      this.at = html.length;
      return;
    }
    const close = html.indexOf('>', this.at);
    this.at = close < 0 ? html.length : close + 1;
  }

  private startTag(name: string): boolean {
    this.skipAttributes();
    // Inside SVG or MathML these names are ordinary elements whose content holds tags: the scan
    // then counts them as any other, which never counts less than the parser builds.
    const foreign = this.open.some((open) => open === 'svg' || open === 'math');
    if (name === 'plaintext' && !foreign) {
      this.at = this.html.length;
      return true;
    }
    if (RAW_TEXT.has(name) && !foreign) {
      this.skipRawText(name);
      return true;
    }
    if (FORMATTING.has(name)) {
      this.openFormatting.set(name, (this.openFormatting.get(name) ?? 0) + 1);
      this.formattingOpen += 1;
      if (this.formattingOpen > MAX_OPEN_FORMATTING) return false;
    } else {
      // Any other tag may make the parser copy every formatting element left open.
      this.copies += this.formattingOpen;
    }
    if (UNCOUNTED.has(name)) return true;
    this.open.push(name);
    return this.open.length <= MAX_NESTING;
  }

  /** An end tag closes the innermost open element only when it names it. */
  private endTag(name: string): void {
    this.skipAttributes();
    this.copies += this.formattingOpen;
    const opened = this.openFormatting.get(name) ?? 0;
    if (FORMATTING.has(name) && opened > 0) {
      this.openFormatting.set(name, opened - 1);
      this.formattingOpen -= 1;
    }
    if (this.open.at(-1) === name) this.open.pop();
  }

  private skipRawText(name: string): void {
    const html = this.html;
    while (this.at < html.length) {
      const close = html.indexOf('</', this.at);
      if (close < 0) break;
      this.at = close + 2;
      const found = html.slice(this.at, this.at + name.length).toLowerCase();
      const after = html[this.at + name.length];
      if (found === name && (after === undefined || !LETTER.test(after))) {
        this.at += name.length;
        this.skipAttributes();
        return;
      }
    }
    this.at = html.length;
  }
}

/** Whether the page may parse this description: its length, nesting and formatting elements left open. */
export function htmlWithinBounds(html: string): boolean {
  return html.length <= MAX_HTML_LENGTH && new HtmlScan(html).withinBounds();
}
