// The version dialog's two changes of the whole document: a version restored (dropped when the
// game switched while it loaded) and the fresh start from the default dashboard.
import { parseDashboard } from "../../../dashboard/document";
import type { DashboardStore } from "../../../dashboard/document/store";
import type { DashboardDocument } from "../../../dashboard/document/types";
import { resizeCanvas } from "../../../dashboard/edit";
import { defaultDashboard, defaultScreenNames } from "../../../dashboard/templates";
import type { Language } from "../../../settings/defaults";

export type RestoreOutcome = "restored" | "broken" | "dropped";

export interface RestoreWorld {
  store: Pick<DashboardStore, "commit" | "game">;
  loadVersion: (id: string) => Promise<string | null>;
  lang: Language;
  now: () => number;
}

// `listedFor` is the game the list was loaded for.
export async function restoreVersion(world: RestoreWorld, id: string, listedFor: string): Promise<RestoreOutcome> {
  const text = await world.loadVersion(id);
  if (world.store.game.value !== listedFor) return "dropped";
  const parsed = text === null ? null : parseDashboard(text, defaultScreenNames(world.lang));
  if (parsed === null || !parsed.ok) return "broken";
  const restored = { ...parsed.value, updatedAt: world.now() };
  world.store.commit("restore", () => restored);
  return "restored";
}

// The default dashboard of the language and game with the current colours, in the current
// canvas size.
export function startOverDocument(doc: DashboardDocument, lang: Language, game: string, now: number): DashboardDocument {
  const fresh: DashboardDocument = { ...defaultDashboard(lang, game), updatedAt: now };
  if (doc.theme !== undefined) fresh.theme = { ...doc.theme };
  else delete fresh.theme;
  return resizeCanvas(fresh, 0, doc.canvas.width, doc.canvas.height);
}
