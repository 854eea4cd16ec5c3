// The window's interface state, in memory only. The editor, analysis and viewer fields are
// read and written by their pages.
import { signal } from "@preact/signals";

import type { Guide, Rect } from "../dashboard/edit/geometry";
import type { PageId } from "./pages";

export interface AnalysisView {
  tab: string;
  lap: unknown;
  compare: unknown;
  sessionId: unknown;
  focus: unknown;
}

export const kScreenCount = 4;

export function clampScreen(value: number): number {
  if (!Number.isFinite(value)) return 0;
  return Math.min(kScreenCount - 1, Math.max(0, Math.trunc(value)));
}

// The editor reaches the two overlay screens too (4 game overlay, 5 stream overlay).
export const kEditorScreenCount = 6;

export function clampEditorScreen(value: number): number {
  if (!Number.isFinite(value)) return 0;
  return Math.min(kEditorScreenCount - 1, Math.max(0, Math.trunc(value)));
}

// `defaultScreen` when it is 0 or more, else the last screen shown.
export function startScreen(defaultScreen: number, lastScreen: number): number {
  return clampScreen(defaultScreen >= 0 ? defaultScreen : lastScreen);
}

export class UiStore {
  readonly page = signal<PageId>("dashboard");
  readonly screen = signal(0);
  readonly selection = signal<string[]>([]);
  readonly zoom = signal<number | "fit">("fit");
  // While an editor gesture runs: the rectangles drawn instead of the nodes' own.
  readonly preview = signal<ReadonlyMap<string, Rect> | null>(null);
  readonly guides = signal<readonly Guide[]>([]);
  readonly clipboard = signal<unknown>(null);
  readonly viewerFullscreen = signal(false);
  readonly wizardOpen = signal(false);
  readonly tourStep = signal<number | null>(null);
  readonly rightTab = signal("properties");
  readonly multiSelect = signal(false);
  readonly reportSession = signal<unknown>(null);
  readonly analysis = signal<AnalysisView>({ tab: "lap", lap: null, compare: null, sessionId: null, focus: null });
  readonly editAlt = signal(false);
  // The drawing loop's frame cap from the `viewerFps` setting.
  readonly viewerFps = signal(60);

  setPage(page: PageId): void {
    this.page.value = page;
    this.selection.value = [];
  }

  setScreen(screen: number): void {
    this.screen.value = clampScreen(screen);
    this.selection.value = [];
  }

  // The editor's screen tabs: 0..5.
  setEditorScreen(screen: number): void {
    this.screen.value = clampEditorScreen(screen);
    this.selection.value = [];
  }

  openAnalysis(patch: Partial<AnalysisView>): void {
    this.page.value = "analysis";
    this.analysis.value = { ...this.analysis.value, focus: null, ...patch };
  }

  openReport(sessionId: unknown): void {
    if (sessionId === null) {
      this.reportSession.value = null;
      return;
    }
    this.page.value = "sessions";
    this.reportSession.value = sessionId;
  }
}

export const ui = new UiStore();
