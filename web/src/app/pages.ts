// The pages in navigation order: a table of ids and where each may show. Their modules are
// resolved by the shell (page_modules.ts), so that nothing here reaches a page.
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
