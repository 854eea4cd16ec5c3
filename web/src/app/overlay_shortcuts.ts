// The main window registers the game overlay's two global shortcuts at start and again
// whenever either combination changes; a combination another program holds gets a warning.
import { effect } from "@preact/signals";

import { isRecord } from "../host/types";

export interface ShortcutWorld {
  combos: () => { toggle: string; edit: string }; // read inside an effect: subscribes
  call: (method: string, params: Record<string, unknown>) => Promise<unknown>;
  warn: (combo: string) => void;
}

// The combinations of the answer's `failed` entries ("toggle" or "edit"), once each.
export function failedCombos(answer: unknown, combos: { toggle: string; edit: string }): string[] {
  if (!isRecord(answer) || !Array.isArray(answer.failed)) return [];
  const out: string[] = [];
  for (const entry of new Set<unknown>(answer.failed)) if (entry === "toggle" || entry === "edit") out.push(combos[entry]);
  return out;
}

export function registerOverlayShortcuts(world: ShortcutWorld): () => void {
  let last = "";
  return effect(() => {
    const combos = world.combos();
    const wanted = JSON.stringify(combos);
    if (wanted === last) return;
    last = wanted;
    world
      .call("overlay_shortcuts", { ...combos })
      .then((answer) => {
        for (const combo of failedCombos(answer, combos)) world.warn(combo);
      })
      .catch(() => undefined);
  });
}
