import type { DaredoveApi, PageFile } from '../bridge/api';
import type { Profile, SkinEntry, SkinListing } from '../bridge/records';
import { activeCapeId, currentLook, type SkinLook } from './skinLook';
import { errorText } from './state';

export type SkinStatus = { kind: 'busy' | 'error'; message: string } | null;

export interface EditorState {
  open: boolean;
  draft: SkinLook | null;
  saving: boolean;
}

export interface SkinsState {
  listing: SkinListing;
  /** The entry last selected on the screen; not derived from the account's skin. */
  markedId: string | null;
  status: SkinStatus;
  editor: EditorState;
}

export const initialSkins: SkinsState = {
  listing: { library: [], defaults: [] },
  markedId: null,
  status: null,
  editor: { open: false, draft: null, saving: false },
};

/** A file the editor reads as a data URL: its bytes and its media type. */
export interface TextureFile extends PageFile {
  type: string;
}

export interface SkinsDeps {
  api: Pick<DaredoveApi, 'listSkins' | 'addSkin' | 'renameSkin' | 'removeSkin' | 'applySkin'>;
  /** The signed-in player's profile, or null. */
  profile(): Profile | null;
  /** Takes the profile that `apply_skin` answered, and reads the store again. */
  profileChanged(profile: Profile): Promise<void>;
  /** Called with the new state after every change. */
  changed(state: SkinsState): void;
}

/** A file's content as a data URL, the way the browser's file reader writes one. */
export async function dataUrlOf(file: TextureFile): Promise<string> {
  const bytes = new Uint8Array(await file.arrayBuffer());
  let binary = '';
  for (let at = 0; at < bytes.length; at += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
  }
  return `data:${file.type || 'application/octet-stream'};base64,${btoa(binary)}`;
}

/**
 * The skins screen's operations: the listing, the marked tile, the status line and the editor.
 * Every wearing goes through `apply_skin`, the library through the skin commands.
 */
export class SkinsController {
  private current: SkinsState = initialSkins;

  constructor(private readonly deps: SkinsDeps) {}

  get state(): SkinsState {
    return this.current;
  }

  private set(patch: Partial<SkinsState>): void {
    this.current = { ...this.current, ...patch };
    this.deps.changed(this.current);
  }

  private setEditor(patch: Partial<EditorState>): void {
    this.set({ editor: { ...this.current.editor, ...patch } });
  }

  private fail(error: unknown): void {
    this.set({ status: { kind: 'error', message: errorText(error) } });
  }

  /** The look the previews show for the signed-in player. */
  look(profile: Profile): SkinLook {
    return currentLook(profile, this.current.listing);
  }

  /** Asks for the listing again; a failure leaves it as it is. */
  async refresh(): Promise<void> {
    try {
      this.set({ listing: await this.deps.api.listSkins() });
    } catch {
      // The lists stay as they were.
    }
  }

  async selectSkin(entry: SkinEntry): Promise<void> {
    this.set({
      markedId: entry.id,
      status: { kind: 'busy', message: `Application de « ${entry.name} » sur ton compte…` },
    });
    const profile = this.deps.profile();
    try {
      const answer = await this.deps.api.applySkin(entry.texture, entry.model, profile ? activeCapeId(profile) : null);
      await this.deps.profileChanged(answer);
      this.set({ status: null });
    } catch (error) {
      this.set({ markedId: null, status: { kind: 'error', message: errorText(error) } });
    }
  }

  async addSkinFile(file: PageFile): Promise<void> {
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      await this.deps.api.addSkin(bytes, file.name, 'classic');
      this.set({ listing: await this.deps.api.listSkins(), status: null });
    } catch (error) {
      this.fail(error);
    }
  }

  async renameSavedSkin(entry: SkinEntry, name: string): Promise<void> {
    try {
      const stored = await this.deps.api.renameSkin(entry.id, name);
      const { listing } = this.current;
      const library = listing.library.map((skin) => (skin.id === entry.id ? { ...skin, name: stored } : skin));
      this.set({ listing: { ...listing, library }, status: null });
    } catch (error) {
      this.fail(error);
    }
  }

  async removeSavedSkin(entry: SkinEntry): Promise<void> {
    try {
      await this.deps.api.removeSkin(entry.id);
      this.set({ listing: await this.deps.api.listSkins(), status: null });
    } catch (error) {
      this.fail(error);
    }
  }

  /** Every opening starts again from the current look. */
  openEditor(): void {
    const profile = this.deps.profile();
    if (!profile) return;
    this.set({ editor: { open: true, draft: this.look(profile), saving: false } });
  }

  /** Closing keeps the draft until the next opening. */
  setEditorOpen(open: boolean): void {
    this.setEditor({ open });
  }

  changeDraft(draft: SkinLook): void {
    this.setEditor({ draft });
  }

  async replaceTexture(file: TextureFile): Promise<void> {
    const texture = await dataUrlOf(file);
    const { draft } = this.current.editor;
    if (draft) this.setEditor({ draft: { ...draft, texture } });
  }

  /** Texture, model and cape always go together, so a change of cape sends the texture again. */
  async saveSkinDraft(): Promise<void> {
    const { draft } = this.current.editor;
    if (!draft) return;
    this.setEditor({ saving: true });
    try {
      const answer = await this.deps.api.applySkin(draft.texture, draft.model, draft.cape?.id ?? null);
      await this.deps.profileChanged(answer);
      this.set({ editor: { open: false, draft: null, saving: false }, status: null });
    } catch (error) {
      this.set({
        editor: { ...this.current.editor, saving: false },
        status: { kind: 'error', message: errorText(error) },
      });
    }
  }
}
