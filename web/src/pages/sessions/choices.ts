// The filter panel's vehicle and track choices, from the catalog of known contexts.
import type { CatalogRow } from "./answers";

export interface Choice {
  key: string;
  label: string;
}

// One choice per distinct key in order of first appearance, labelled by the last row's name.
function distinct(rows: readonly CatalogRow[], key: (row: CatalogRow) => string, label: (row: CatalogRow) => string): Choice[] {
  // A map keeps the place of a key's first insertion when it is set again.
  const labels = new Map<string, string>();
  for (const row of rows) if (key(row) !== "") labels.set(key(row), label(row));
  return [...labels].map(([id, name]) => ({ key: id, label: name }));
}

export function vehicleChoices(catalog: readonly CatalogRow[], gameId: string): Choice[] {
  const rows = gameId === "" ? catalog : catalog.filter((row) => row.gameId === gameId);
  return distinct(
    rows,
    (row) => row.carKey,
    (row) => row.carName,
  );
}

export function trackChoices(catalog: readonly CatalogRow[], gameId: string, carKey: string): Choice[] {
  const rows = catalog.filter((row) => (gameId === "" || row.gameId === gameId) && (carKey === "" || row.carKey === carKey));
  return distinct(
    rows,
    (row) => row.trackKey,
    (row) => row.trackName,
  );
}
