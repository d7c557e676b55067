import { describe, expect, it } from 'vitest';
import type { Profile, SkinEntry } from '../src/bridge/records';
import { systemClock } from '../src/logic/clock';
import { createPage, startPage } from '../src/app/page';
import { dataUrlOf } from '../src/screens/skins/SkinsController';
import { FakeBridge } from '../test-support/fakeBridge';
import { withAccounts } from '../test-support/fixtures';

const saved = (id: string, name: string): SkinEntry => ({ id, name, model: 'classic', texture: `data:image/png;base64,${id}` });
const steve: SkinEntry = { id: 'default-steve', name: 'Steve', model: 'classic', texture: 'data:steve' };
const wearing = (url: string, capes: Profile['capes'] = []): Profile => ({
  uuid: 'u',
  name: 'Joueur',
  skin: { url, model: 'classic' },
  capes,
});
const cape = (id: string, active: boolean) => ({ id, name: id, url: `https://textures.test/${id}`, active });

/** A signed-in page; `skins` is its skins controller, `profiles` the profiles the shell took. */
async function setup(profile: Profile = wearing('https://textures.test/old', [cape('c1', true), cape('c2', false)])) {
  const bridge = new FakeBridge({
    restore_session: () => profile,
    get_stored: () => withAccounts(['Joueur'], 'Joueur'),
    list_skins: () => ({ library: [], defaults: [steve] }),
  });
  const page = createPage(bridge, systemClock, () => {});
  await startPage(page);
  const changedProfiles: Profile[] = [];
  page.shell.subscribe((state) => {
    if (state.profile && state.profile !== profile && !changedProfiles.includes(state.profile)) {
      changedProfiles.push(state.profile);
    }
  });
  return { bridge, skins: page.skins, shell: page.shell, changedProfiles };
}

describe('wearing a skin', () => {
  it('marks the tile at once, keeps the worn cape and clears the status', async () => {
    const { bridge, skins, changedProfiles } = await setup();
    const answer = wearing('https://textures.test/new');
    bridge.hold('apply_skin');
    const done = skins.selectSkin(saved('a'.repeat(40), 'Mon skin'));
    expect(skins.state.markedId).toBe('a'.repeat(40));
    expect(skins.state.status).toEqual({ kind: 'busy', message: 'Application de « Mon skin » sur ton compte…' });
    expect(bridge.callsOf('apply_skin')[0].args).toEqual({
      texture: `data:image/png;base64,${'a'.repeat(40)}`,
      model: 'classic',
      cape: 'c1',
    });
    bridge.settle('apply_skin', { value: answer });
    await done;
    expect(changedProfiles).toEqual([answer]);
    expect(bridge.callsOf('get_stored')).toHaveLength(2); // read again after the change
    expect(skins.state.status).toBeNull();
    expect(skins.state.markedId).toBe('a'.repeat(40));
  });

  it('a failure unmarks the tile and shows the back end text', async () => {
    const { bridge, skins, changedProfiles } = await setup(wearing('x'));
    bridge.answer('apply_skin', () => {
      throw 'Trop de changements de skin en peu de temps, réessaie dans quelques minutes.';
    });
    await skins.selectSkin(steve);
    expect(bridge.callsOf('apply_skin')[0].args).toMatchObject({ cape: null });
    expect(skins.state.markedId).toBeNull();
    expect(skins.state.status).toEqual({
      kind: 'error',
      message: 'Trop de changements de skin en peu de temps, réessaie dans quelques minutes.',
    });
    expect(changedProfiles).toEqual([]);
  });
});

describe('the library', () => {
  it('adding sends the bytes as classic and asks for the listing again', async () => {
    const { bridge, skins, shell } = await setup();
    const listing = { library: [saved('b'.repeat(40), 'Ajouté')], defaults: [steve] };
    bridge.answer('list_skins', () => listing);
    await skins.addSkinFile({ name: 'ajouté.png', arrayBuffer: async () => new Uint8Array([137, 80, 78]).buffer });
    expect(bridge.callsOf('add_skin')[0].args).toEqual({ bytes: [137, 80, 78], name: 'ajouté.png', model: 'classic' });
    expect(shell.state.skins).toEqual(listing);
  });

  it('renaming puts the answered name on the entry without listing again; failures show their text', async () => {
    const { bridge, skins, shell } = await setup();
    const first = saved('c'.repeat(40), 'Avant');
    bridge.answer('list_skins', () => ({ library: [first, saved('d'.repeat(40), 'Autre')], defaults: [] }));
    await shell.start();
    shell.setSkinListing(await (bridge.invoke('list_skins') as Promise<never>));
    bridge.answer('rename_skin', () => 'Nom rangé');
    await skins.renameSavedSkin(first, '  Nom rangé.png ');
    expect(shell.state.skins.library.map((entry) => entry.name)).toEqual(['Nom rangé', 'Autre']);
    expect(bridge.callsOf('list_skins')).toHaveLength(2); // at start and by the test, none for the rename

    bridge.answer('remove_skin', () => {
      throw 'Erreur disque : Permission non accordée';
    });
    await skins.removeSavedSkin(first);
    expect(skins.state.status).toEqual({ kind: 'error', message: 'Erreur disque : Permission non accordée' });
    expect(shell.state.skins.library).toHaveLength(2);
  });

});

describe('the editor', () => {
  it('opens on the current look, keeps its draft when closed, and saves texture, model and cape together', async () => {
    const { bridge, skins, changedProfiles } = await setup();
    skins.openEditor();
    const draft = skins.state.editor.draft!;
    expect(draft).toEqual({
      texture: 'https://textures.test/old',
      model: 'classic',
      cape: { id: 'c1', name: 'c1', texture: 'https://textures.test/c1' },
    });
    skins.changeDraft({ ...draft, cape: null, model: 'slim' });
    skins.setEditorOpen(false);
    expect(skins.state.editor).toMatchObject({ open: false, draft: { model: 'slim' } });
    skins.openEditor();
    expect(skins.state.editor.draft?.model).toBe('classic'); // every opening starts again

    skins.changeDraft({ ...skins.state.editor.draft!, cape: null });
    bridge.hold('apply_skin');
    const saving = skins.saveSkinDraft();
    expect(skins.state.editor.saving).toBe(true);
    expect(bridge.callsOf('apply_skin')[0].args).toEqual({ texture: 'https://textures.test/old', model: 'classic', cape: null });
    bridge.settle('apply_skin', { value: wearing('https://textures.test/old') });
    await saving;
    expect(skins.state.editor).toEqual({ open: false, draft: null, saving: false });
    expect(changedProfiles).toHaveLength(1);
  });

  it('a failed save keeps the dialog open with its draft', async () => {
    const { bridge, skins } = await setup();
    skins.openEditor();
    bridge.answer('apply_skin', () => {
      throw 'Minecraft a refusé le skin (HTTP 400).';
    });
    await skins.saveSkinDraft();
    expect(skins.state.editor).toMatchObject({ open: true, saving: false });
    expect(skins.state.editor.draft).not.toBeNull();
    expect(skins.state.status).toEqual({ kind: 'error', message: 'Minecraft a refusé le skin (HTTP 400).' });
  });

  it('a replaced texture is read as a data URL', async () => {
    const { skins } = await setup();
    skins.openEditor();
    await skins.replaceTexture({ name: 's.png', type: 'image/png', arrayBuffer: async () => new Uint8Array([1, 2, 3, 250]).buffer });
    expect(skins.state.editor.draft?.texture).toBe('data:image/png;base64,AQID+g==');
    expect(await dataUrlOf({ name: 'x', type: '', arrayBuffer: async () => new ArrayBuffer(0) })).toBe(
      'data:application/octet-stream;base64,',
    );
  });
});
