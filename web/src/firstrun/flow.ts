// The first run's order: which dialog the main window shows, when the tour starts by itself,
// the tour's steps and where its card sits. Pure, so the rules are tested without a page.
import type { PageId } from "../app/pages";

export const kTermsVersion = 2;
export const kTermsDate = "2026-10-17";

export type FirstRunDialog = "welcome" | "terms" | "wizard" | null;

export interface FirstRunState {
  wizardDone: boolean;
  termsAccepted: number;
  tourDone: number;
  welcomeClosed: boolean; // since this start
  wizardOpen: boolean;
}

export function termsAccepted(accepted: number): boolean {
  return accepted >= kTermsVersion;
}

// The first dialog that applies.
export function firstRunDialog(state: FirstRunState): FirstRunDialog {
  if (!state.wizardDone && !state.welcomeClosed) return "welcome";
  if (!termsAccepted(state.termsAccepted)) return "terms";
  if (state.wizardOpen) return "wizard";
  return null;
}

// The tour starts by itself in a ready main window once the rest of the first run is done.
export function tourStartsByItself(state: FirstRunState & { ready: boolean; pane: boolean; touring: boolean }): boolean {
  return state.ready && !state.pane && !state.touring && state.wizardDone && !state.wizardOpen && termsAccepted(state.termsAccepted) && state.tourDone < 1;
}

export interface TourStep {
  id: string;
  page?: PageId;
  target?: string;
}

const kNavSteps: PageId[] = ["editor", "sessions", "analysis", "tools", "tracks", "engineer", "online"];

export const kTourSteps: readonly TourStep[] = [
  { id: "intro" },
  { id: "dashboard", page: "dashboard" },
  ...kNavSteps.map((page) => ({ id: page, page, target: `nav-${page}` })),
  { id: "connection", page: "settings", target: "connection" },
  { id: "status", page: "settings", target: "status" },
  { id: "replay", page: "settings", target: "tour-replay" },
];

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

export const kHighlightPad = 6;
export const kCardGap = 18;
export const kCardMargin = 12;
export const kCardSize = { width: 340, height: 180 };

// The card's top-left corner: below the target when it fits with the margin, else above it
// when that keeps the margin from the top, else as low as the margin allows; centred on the
// target and kept inside the window. Without a target, centred in the window.
export function cardPlace(target: Box | null, card: { width: number; height: number }, view: { width: number; height: number }): { left: number; top: number } {
  const clampX = (left: number) => Math.max(kCardMargin, Math.min(left, view.width - card.width - kCardMargin));
  if (!target) return { left: Math.max(0, (view.width - card.width) / 2), top: Math.max(0, (view.height - card.height) / 2) };
  const below = target.top + target.height + kCardGap;
  const above = target.top - kCardGap - card.height;
  let top: number;
  if (below + card.height + kCardMargin <= view.height) top = below;
  else if (above >= kCardMargin) top = above;
  else top = Math.max(kCardMargin, view.height - card.height - kCardMargin);
  return { left: clampX(target.left + target.width / 2 - card.width / 2), top };
}
