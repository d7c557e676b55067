import type { PageFile } from '../../bridge/api';
import type { Profile, SkinEntry } from '../../bridge/records';
import { StateHolder } from '../../logic/holder';
import { activeCapeId, currentLook, type SkinLook } from '../../logic/skinLook';
import { errorText } from '../../logic/state';
import type { ScreenContext, ScreenLifetime } from '../shared/context';

export type SkinStatus = { kind: 'busy' | 'error'; message: string } | null;

export interface EditorState {
  open: boolean;
  draft: SkinLook | null;
  saving: boolean;
}

/** The skins screen's own state; the listing and the profile are the shell's. */
export interface SkinsState {
  /** The entry last selected on the screen; not derived from the account's skin. */
  markedId: string | null;
  status: SkinStatus;
  editor: EditorState;
}

export const initialSkins: SkinsState = {
  markedId: null,
  status: null,
  editor: { open: false, draft: null, saving: false },
};

/** A file the editor reads as a data URL: its bytes and its media type. */
export interface TextureFile extends PageFile {
  type: string;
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
export class SkinsController extends StateHolder<SkinsState> implements ScreenLifetime {
  constructor(private readonly context: ScreenContext) {
    super(initialSkins);
  }

  stop(): void {
    this.halt();
  }

  private get api() {
    return this.context.deps.api;
  }

  private get profile(): Profile | null {
    return this.context.shell.state.profile;
  }

  private setEditor(patch: Partial<EditorState>): void {
    this.set({ editor: { ...this.state.editor, ...patch } });
  }

  private fail(error: unknown): void {
    this.set({ status: { kind: 'error', message: errorText(error) } });
  }

  /** Takes the profile that `apply_skin` answered, and reads the store again. */
  private applied(profile: Profile): void {
    this.context.shell.skinApplied(profile);
    this.context.shell.reloadStored();
  }

  private async relist(): Promise<void> {
    this.context.shell.setSkinListing(await this.api.listSkins());
  }

  async selectSkin(entry: SkinEntry): Promise<void> {
    this.set({
      markedId: entry.id,
      status: { kind: 'busy', message: `Application de « ${entry.name} » sur ton compte…` },
    });
    const profile = this.profile;
    try {
      const answer = await this.api.applySkin(entry.texture, entry.model, profile ? activeCapeId(profile) : null);
      this.applied(answer);
      this.set({ status: null });
    } catch (error) {
      this.set({ markedId: null, status: { kind: 'error', message: errorText(error) } });
    }
  }

  async addSkinFile(file: PageFile): Promise<void> {
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      await this.api.addSkin(bytes, file.name, 'classic');
      await this.relist();
      this.set({ status: null });
    } catch (error) {
      this.fail(error);
    }
  }

  async renameSavedSkin(entry: SkinEntry, name: string): Promise<void> {
    try {
      const stored = await this.api.renameSkin(entry.id, name);
      const listing = this.context.shell.state.skins;
      const library = listing.library.map((skin) => (skin.id === entry.id ? { ...skin, name: stored } : skin));
      this.context.shell.setSkinListing({ ...listing, library });
      this.set({ status: null });
    } catch (error) {
      this.fail(error);
    }
  }

  async removeSavedSkin(entry: SkinEntry): Promise<void> {
    try {
      await this.api.removeSkin(entry.id);
      await this.relist();
      this.set({ status: null });
    } catch (error) {
      this.fail(error);
    }
  }

  /** Every opening starts again from the current look. */
  openEditor(): void {
    const profile = this.profile;
    if (!profile) return;
    const draft = currentLook(profile, this.context.shell.state.skins);
    this.set({ editor: { open: true, draft, saving: false } });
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
    const { draft } = this.state.editor;
    if (draft) this.setEditor({ draft: { ...draft, texture } });
  }

  /** Texture, model and cape always go together, so a change of cape sends the texture again. */
  async saveSkinDraft(): Promise<void> {
    const { draft } = this.state.editor;
    if (!draft) return;
    this.setEditor({ saving: true });
    try {
      const answer = await this.api.applySkin(draft.texture, draft.model, draft.cape?.id ?? null);
      this.applied(answer);
      this.set({ editor: { open: false, draft: null, saving: false }, status: null });
    } catch (error) {
      this.set({
        editor: { ...this.state.editor, saving: false },
        status: { kind: 'error', message: errorText(error) },
      });
    }
  }
}
