// What this window is: the overlay view, a pane window showing one page, or the main window.
import { isPanePage, type PageId } from "./pages";

export type WindowMode = { kind: "overlay" } | { kind: "pane"; page: PageId } | { kind: "main" };

export interface WindowSurroundings {
  search: string;
  overlayMarker?: unknown;
  paneMarker?: unknown;
}

export function windowMode(world: WindowSurroundings): WindowMode {
  const query = new URLSearchParams(world.search);
  if (query.has("overlay") || world.overlayMarker) return { kind: "overlay" };
  const asked = world.paneMarker ?? query.get("window");
  return isPanePage(asked) ? { kind: "pane", page: asked } : { kind: "main" };
}

export function thisWindowMode(): WindowMode {
  const scope = window as unknown as Record<string, unknown>;
  return windowMode({
    search: window.location.search,
    overlayMarker: scope.__VARNELL_OVERLAY__,
    paneMarker: scope.__VARNELL_WINDOW__,
  });
}
