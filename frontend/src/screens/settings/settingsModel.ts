// What the settings screen shows, derived from the system facts, the storage answer and the catalogue.
import type { Manifest, StorageUsage, SystemInfo } from '../../bridge/records';

export type SectionId = 'general' | 'appearance' | 'game' | 'storage' | 'integrations' | 'about';

/** Controls that are never drawn: the page has nothing behind them. */
const ALWAYS_HIDDEN = ['desktopNotifications', 'recommended', 'steam', 'changeGameDir'];

export function hiddenControls(info: SystemInfo | null): string[] {
  return info?.store ? [...ALWAYS_HIDDEN, 'autoUpdate'] : ALWAYS_HIDDEN;
}

export interface SystemFacts {
  totalMemoryGb: number;
  autoMemoryGb: number;
  java: string | null;
  daredove: string;
}

export function systemFacts(info: SystemInfo | null): SystemFacts {
  return {
    totalMemoryGb: info?.totalMemoryGb ?? 8,
    autoMemoryGb: info?.autoMemoryGb ?? 4,
    java: info?.java ?? null,
    daredove: info?.daredove ?? '',
  };
}

/** The memory slider runs from 2 to the larger of 4 and the machine's memory less 2. */
export function memoryBounds(totalMemoryGb: number): { min: number; max: number } {
  return { min: 2, max: Math.max(4, totalMemoryGb - 2) };
}

const STORAGE_COLOURS: Record<string, string> = {
  assets: '#52a96c',
  java: '#d9a441',
  minecraft: '#5aafd6',
  mods: '#a57bc9',
  worlds: '#e08a4d',
  screenshots: '#8a8477',
};

export interface StorageFigures {
  parts: { id: string; label: string; bytes: number; color: string }[];
  total: number;
  reclaimable: number;
  gameDir: string;
}

export function storageFigures(usage: StorageUsage | null): StorageFigures {
  const parts = (usage?.parts ?? [])
    .filter((part) => part.bytes > 0)
    .map((part) => ({ ...part, color: STORAGE_COLOURS[part.id] ?? '#8a8477' }));
  return {
    parts,
    total: parts.reduce((sum, part) => sum + part.bytes, 0),
    reclaimable: usage?.reclaimable ?? 0,
    gameDir: usage?.gameDir ?? '',
  };
}

const sizeNumber = new Intl.NumberFormat('fr-FR', { maximumFractionDigits: 1 });
const KIB = 1024;
const MIB = KIB * 1024;
const GIB = MIB * 1024;

/** A byte count in Ko, Mo or Go, steps of 1024, at most one decimal: "1,5 Ko", "0 Ko". */
export function formatSize(bytes: number): string {
  if (bytes >= GIB) return `${sizeNumber.format(bytes / GIB)} Go`;
  if (bytes >= MIB) return `${sizeNumber.format(bytes / MIB)} Mo`;
  return `${sizeNumber.format(bytes / KIB)} Ko`;
}

/** The storage bar's accessible name: each part's label and size. */
export function storageBarLabel(figures: StorageFigures): string {
  return figures.parts.map((part) => `${part.label} ${formatSize(part.bytes)}`).join(', ');
}

export function versionsLine(facts: SystemFacts, catalogue: Manifest | null) {
  return {
    daredove: facts.daredove,
    minecraft: catalogue?.minecraft.version ?? '',
    fabric: catalogue?.fabric.loader ?? '',
  };
}
