// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, describe, expect, it } from 'vitest';
import { AccountMenu } from '../src/ui/AccountMenu';

let root: HTMLElement;
afterEach(() => {
  render(null, root);
  root.remove();
});

function mountMenu(signingIn: boolean, added: string[]) {
  root = document.createElement('div');
  document.body.append(root);
  const profile = { uuid: 'uuid-Steve', name: 'Steve', skin: null, capes: [] };
  act(() =>
    render(
      <AccountMenu
        profile={profile}
        skin={null}
        accounts={[{ profile, skin: null, active: true }]}
        onUse={() => {}}
        onRemove={() => {}}
        onAdd={() => added.push('add')}
        onManage={() => {}}
        signingIn={signingIn}
        defaultOpen
      />,
      root,
    ),
  );
  // The menu's panel is drawn at the document's root; adding an account is its first action.
  return document.querySelector('[data-slot="popover-content"] .account-actions button') as HTMLButtonElement;
}

describe('account menu', () => {
  it('shows a waiting browser sign-in and asks for no other until it ends', () => {
    const cases = [
      { signingIn: false, label: 'Ajouter un compte', adds: ['add'] },
      { signingIn: true, label: 'Connexion dans ton navigateur…', adds: [] },
    ];
    for (const { signingIn, label, adds } of cases) {
      const added: string[] = [];
      const button = mountMenu(signingIn, added);
      expect(button.textContent).toBe(label);
      expect(button.disabled).toBe(signingIn);
      act(() => button.click());
      expect(added).toEqual(adds);
      render(null, root);
      root.remove();
    }
  });
});
