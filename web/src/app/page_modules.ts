// The page modules by id, resolved in the shell. The dashboard and engineer pages ship with the
// app; every other page is a module of its own, fetched the first time it is opened.
import type { ComponentType } from "preact";

import { DashboardPage } from "../pages/dashboard/dashboard_page";
import { EngineerPage } from "../pages/engineer";
import type { PageId } from "./pages";

export type PageModule = { default: ComponentType };

export const kShippedPages: ReadonlyMap<PageId, ComponentType> = new Map<PageId, ComponentType>([
  ["dashboard", DashboardPage],
  ["engineer", EngineerPage],
]);

// One dynamic import per on-demand page, so each is its own chunk.
export const kPageLoaders: Record<Exclude<PageId, "dashboard" | "engineer">, () => Promise<PageModule>> = {
  editor: () => import("../pages/editor"),
  sessions: () => import("../pages/sessions"),
  analysis: () => import("../pages/analysis/analysis"),
  tools: () => import("../pages/tools"),
  tracks: () => import("../pages/tracks"),
  online: () => import("../pages/online"),
  settings: () => import("../pages/settings"),
  inspector: () => import("../pages/inspector"),
};

// Every on-demand page's module after the main window's first render.
export const kPrefetchDelayMs = 4000;
export function prefetchPages(schedule: (run: () => void, ms: number) => void = setTimeout): void {
  schedule(() => {
    for (const load of Object.values(kPageLoaders)) load().catch(() => undefined);
  }, kPrefetchDelayMs);
}
