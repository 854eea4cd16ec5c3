// The pages in navigation order. The dashboard and engineer pages ship with the app; every
// other page is a module of its own, fetched the first time it is opened.
import type { ComponentType } from "preact";

export type PageId = "dashboard" | "editor" | "sessions" | "analysis" | "tools" | "tracks" | "engineer" | "online" | "settings" | "inspector";

export interface PageDef {
  id: PageId;
  phone: boolean;
  pane: boolean;
  onDemand: boolean;
}

export const kPages: readonly PageDef[] = [
  { id: "dashboard", phone: true, pane: true, onDemand: false },
  { id: "editor", phone: false, pane: true, onDemand: true },
  { id: "sessions", phone: true, pane: true, onDemand: true },
  { id: "analysis", phone: true, pane: true, onDemand: true },
  { id: "tools", phone: false, pane: true, onDemand: true },
  { id: "tracks", phone: false, pane: true, onDemand: true },
  { id: "engineer", phone: true, pane: true, onDemand: false },
  { id: "online", phone: false, pane: false, onDemand: true },
  { id: "settings", phone: false, pane: true, onDemand: true },
  { id: "inspector", phone: false, pane: true, onDemand: true },
];

export const nameKey = (id: PageId) => `nav.${id}`;
export const shortKey = (id: PageId) => `nav.short.${id}`;
export const tipKey = (id: PageId) => `nav.tip.${id}`;

export function pageById(id: unknown): PageDef | undefined {
  return kPages.find((page) => page.id === id);
}

export function isPanePage(id: unknown): id is PageId {
  return pageById(id)?.pane === true;
}

// The pages the navigation lists: the inspector only for technical users or while it is open.
export function listedPages(technical: boolean, current: PageId): PageDef[] {
  return kPages.filter((page) => page.id !== "inspector" || technical || current === "inspector");
}

export type PageModule = { default: ComponentType };

// One dynamic import per on-demand page, so each is its own chunk.
export const kPageLoaders: Record<Exclude<PageId, "dashboard" | "engineer">, () => Promise<PageModule>> = {
  editor: () => import("../pages/editor"),
  sessions: () => import("../pages/sessions"),
  analysis: () => import("../pages/analysis"),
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
