// The update as the page runs it: the build's dataset addresses, the real network and host
// link, the result toast and the after-steps that run whatever the steps answered.
import type { Deployment } from "../../app/deployment";
import { t } from "../../i18n";
import { type Fetch, type Progress, type ResultToast, type UpdateResult, updateTrackMaps } from "./datasets";

export interface PageUpdateWorld {
  deployment: Deployment;
  origin: string;
  fetch: Fetch;
  call: (method: string, params?: unknown) => Promise<unknown>;
  command: (command: { type: string }) => void;
  clearMapCache: () => void;
  toast: (text: string, tone: "success" | "warning") => void;
  progress: (step: Progress | null) => void;
  reload: () => void; // both summaries and the catalogue read again
  now?: () => Date;
}

export function toastText(toast: ResultToast): string {
  if (toast.key === "tracks.pack.offline") return `${t(toast.key)} (${toast.error ?? ""})`;
  return toast.key === "tracks.pack.updated" ? t(toast.key, { n: toast.n ?? 0 }) : t(toast.key);
}

// The update button shows only when the build names a dataset.
export function canUpdate(deployment: Deployment): boolean {
  return deployment.gt7Dataset !== "" || deployment.worldDataset !== "";
}

export async function runUpdate(world: PageUpdateWorld): Promise<UpdateResult | null> {
  let result: UpdateResult | null = null;
  try {
    result = await updateTrackMaps({
      gt7Dataset: world.deployment.gt7Dataset,
      worldDataset: world.deployment.worldDataset,
      origin: world.origin,
      fetch: world.fetch,
      call: world.call,
      now: world.now ?? (() => new Date()),
      progress: world.progress,
    });
    world.toast(toastText(result.toast), result.toast.tone);
  } finally {
    world.clearMapCache();
    try {
      world.command({ type: "trackPacksChanged" });
    } catch {
      // The engine learns of the new maps on its next read; nothing is lost.
    }
    world.reload();
    world.progress(null);
  }
  return result;
}
