// What the mods screen shows, derived from the catalogue, the settings and the personal-mods
// listing. Plain functions, so the views only draw.
import type { Manifest, PersonalMod, PersonalModStatus, Settings } from '../../bridge/records';

const NBSP = '\u00a0';

export type ModsView = 'catalogue' | 'personal';

/** One catalogue mod as the screen lists it. */
export interface CatalogueEntry {
  id: string;
  name: string;
  description: string;
  category: string;
  version: string | null;
  icon: string | null;
  available: boolean;
  enabled: boolean;
}

export interface Category {
  id: string;
  title: string;
  hint: string;
}

/** The catalogue view's sections, in their order; a mod of another category is not shown. */
export const CATEGORIES: Category[] = [
  { id: 'performance', title: 'Performance', hint: "Plus d'images par seconde, moins de mémoire. Activés par défaut." },
  { id: 'visual', title: 'Visuel', hint: 'Shaders et rendu. Plus exigeants pour ta carte graphique.' },
  { id: 'comfort', title: 'Confort', hint: "Petites aides d'interface, sans avantage en combat." },
];

/** The enabled list: the stored choice, or the catalogue's defaults while the player never chose. */
export function enabledList(catalogue: Manifest | null, settings: Settings): string[] {
  if (settings.enabledMods !== null) return settings.enabledMods;
  if (!catalogue) return [];
  return catalogue.mods.filter((mod) => mod.default && !mod.hidden && mod.available).map((mod) => mod.id);
}

/** The enabled list after switching one catalogue mod; stored whole, so it becomes explicit. */
export function toggledList(enabled: string[], id: string, on: boolean): string[] {
  if (on) return enabled.includes(id) ? enabled : [...enabled, id];
  return enabled.filter((entry) => entry !== id);
}

export function catalogueEntries(catalogue: Manifest | null, settings: Settings): CatalogueEntry[] {
  if (!catalogue) return [];
  const enabled = enabledList(catalogue, settings);
  return catalogue.mods
    .filter((mod) => !mod.hidden && typeof mod.category === 'string' && mod.category !== '')
    .map((mod) => ({
      id: mod.id,
      name: mod.name,
      description: mod.description ?? '',
      category: mod.category as string,
      version: mod.version,
      icon: mod.icon,
      available: mod.available,
      enabled: enabled.includes(mod.id),
    }));
}

/** The sections that have at least one entry, each with its entries in catalogue order. */
export function catalogueSections(entries: CatalogueEntry[]): { category: Category; entries: CatalogueEntry[] }[] {
  return CATEGORIES.map((category) => ({ category, entries: entries.filter((entry) => entry.category === category.id) })).filter(
    (section) => section.entries.length > 0,
  );
}

export function isLoadable(mod: PersonalMod): boolean {
  return mod.status.kind === 'ok';
}

export function catalogueCount(entries: CatalogueEntry[]): number {
  return entries.filter((entry) => entry.enabled && entry.available).length;
}

export function personalCount(mods: PersonalMod[]): number {
  return mods.filter((mod) => mod.enabled && isLoadable(mod)).length;
}

/** "3 mods · 1 ne peut pas être chargé en 1.21.4" */
export function countLine(mods: PersonalMod[], mc: string): string {
  const n = mods.length;
  const p = mods.filter((mod) => !isLoadable(mod)).length;
  let line = n <= 1 ? `${n} mod` : `${n} mods`;
  if (p === 1) line += ` · ${p} ne peut pas être chargé en ${mc}`;
  else if (p > 1) line += ` · ${p} ne peuvent pas être chargés en ${mc}`;
  return line;
}

export type Tone = 'accent' | 'error';

export interface StatusText {
  text: string;
  tone: Tone;
}

export function statusText(status: PersonalModStatus, mc: string): StatusText | null {
  switch (status.kind) {
    case 'ok':
      return null;
    case 'update':
      return {
        text: `Prévu pour Minecraft ${status.builtFor}. Une version pour ${mc} existe${NBSP}: ${status.version}.`,
        tone: 'accent',
      };
    case 'outdated':
      return { text: `Prévu pour Minecraft ${status.builtFor}${NBSP}: il ne se chargera pas en ${mc}.`, tone: 'error' };
    case 'loader':
      return { text: `Mod ${status.loader}${NBSP}: le Brisel Daredove utilise Fabric, il ne se chargera pas.`, tone: 'error' };
  }
}

export function unavailableText(mc: string): string {
  return `Pas encore disponible pour Minecraft ${mc}.`;
}

/** Of the dropped files, those the screen takes: names ending in ".jar", in lower case. */
export function droppedJars<F extends { name: string }>(files: F[]): F[] {
  return files.filter((file) => file.name.endsWith('.jar'));
}

const compact = new Intl.NumberFormat('fr-FR', { notation: 'compact', maximumFractionDigits: 1 });
const longDate = new Intl.DateTimeFormat('fr-FR', { day: 'numeric', month: 'long', year: 'numeric' });

/** 1 234 gives "1,2 k"; 2 500 000 gives "2,5 M". */
export function compactNumber(count: number): string {
  return compact.format(count);
}

/** "5 mars 2024"; an unreadable date is shown as it came. */
export function longDateText(date: string): string {
  const parsed = new Date(date);
  return Number.isNaN(parsed.getTime()) ? date : longDate.format(parsed);
}

/** A licence's name, else its id made readable; empty when there is nothing to show. */
export function licenceText(license: { id: string; name: string } | null): string {
  if (!license) return '';
  if (license.name !== '') return license.name;
  return license.id.replace(/^LicenseRef-/, '').replaceAll('-', ' ');
}

/** Whether a click on a description link may open it: a plain click on an http or https address. */
export function opensLink(href: string | null, button: number): boolean {
  return button === 0 && href !== null && (href.startsWith('http://') || href.startsWith('https://'));
}
