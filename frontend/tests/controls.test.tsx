// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it } from 'vitest';
import { Dialog } from '../src/ui/Dialog';
import { Popover } from '../src/ui/Popover';
import { SegmentedChoice } from '../src/ui/SegmentedChoice';
import { Switch } from '../src/ui/Switch';

let root: HTMLElement;
afterEach(() => {
  render(null, root);
  root.remove();
});
function mount(node: preact.ComponentChild) {
  root = document.createElement('div');
  document.body.append(root);
  act(() => render(node, root));
}

describe('shared controls', () => {
  it('a choice marks the current value, none when it is no option, and reports clicks', () => {
    const picked: number[] = [];
    const options = [90, 100, 110, 125].map((value) => ({ value, label: `${value} %` }));
    mount(<SegmentedChoice label="Taille" value={105} options={options} onChange={(v) => picked.push(v)} />);
    const radios = [...root.querySelectorAll('[role="radio"]')];
    expect(radios.map((r) => r.getAttribute('aria-checked'))).toEqual(['false', 'false', 'false', 'false']);
    act(() => (radios[3] as HTMLElement).click());
    expect(picked).toEqual([125]);
  });

  it('a switch reports the new state', () => {
    const seen: boolean[] = [];
    mount(<Switch checked={false} onChange={(on) => seen.push(on)} />);
    const button = root.querySelector('[role="switch"]') as HTMLElement;
    expect(button.getAttribute('aria-checked')).toBe('false');
    act(() => button.click());
    expect(seen).toEqual([true]);
  });

  it('a dialog asks to close on Escape, the close button and the overlay', () => {
    let asked = 0;
    mount(
      <Dialog open title="Minecraft s'est fermé" onClose={() => asked++}>
        <p>texte</p>
      </Dialog>,
    );
    expect(root.querySelector('[role="dialog"]')?.getAttribute('aria-modal')).toBe('true');
    act(() => {
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }));
    });
    act(() => (root.querySelector('.dialog-close') as HTMLElement).click());
    act(() => (root.querySelector('[data-slot="dialog-overlay"]') as HTMLElement).click());
    expect(asked).toBe(3);
    expect(root.querySelector('.dialog-close')?.textContent).toBe('Fermer');
  });

  it('popover and dialog mark each of their parts with its slot', () => {
    mount(
      <div>
        <Popover open onOpenChange={() => {}} trigger={(wire) => <button {...wire}>Comptes</button>}>
          <p>liste</p>
        </Popover>
        <Dialog open title="Titre" description="Texte" footer={<button>OK</button>} onClose={() => {}} />
      </div>,
    );
    // The popover's panel is drawn at the document's root, outside the mounted tree.
    const slot = (name: string) => document.querySelectorAll(`[data-slot="${name}"]`);
    for (const name of ['popover', 'popover-trigger', 'popover-content', 'dialog', 'dialog-portal', 'dialog-overlay',
      'dialog-content', 'dialog-header', 'dialog-footer', 'dialog-title', 'dialog-description']) {
      expect(slot(name).length, name).toBe(1);
    }
    expect(slot('popover-trigger')[0].textContent).toBe('Comptes');
    expect(slot('popover')[0].contains(slot('popover-trigger')[0])).toBe(true);
    expect(slot('popover-content')[0].parentElement).toBe(document.body);
    expect(slot('dialog')[0].contains(slot('dialog-content')[0])).toBe(true);
  });
});
