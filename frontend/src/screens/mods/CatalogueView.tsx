import { CatalogueCard } from './ModCards';
import { catalogueSections, type CatalogueEntry } from './modsModel';

export function CatalogueView({ mods, mc, onToggle, onOpen }: {
  mods: CatalogueEntry[];
  mc: string;
  onToggle(id: string, on: boolean): void;
  onOpen(id: string): void;
}) {
  return (
    <div class="mods-catalogue">
      <p class="mods-intro">Chaque mod du catalogue est vérifié par l'équipe Brisel Games et mis à jour avec le serveur.</p>
      {catalogueSections(mods).map(({ category, entries }) => (
        <section key={category.id} id={`mods-${category.id}`} class="mods-section" aria-labelledby={`mods-${category.id}-title`}>
          <div class="mods-section-head">
            <h2 id={`mods-${category.id}-title`} class="mods-section-title font-display">
              {category.title}
            </h2>
            <p class="mods-section-hint">{category.hint}</p>
          </div>
          <div class="mods-grid">
            {entries.map((entry) => (
              <CatalogueCard
                key={entry.id}
                entry={entry}
                mc={mc}
                onToggle={(on) => onToggle(entry.id, on)}
                onOpen={() => onOpen(entry.id)}
              />
            ))}
          </div>
        </section>
      ))}
    </div>
  );
}
