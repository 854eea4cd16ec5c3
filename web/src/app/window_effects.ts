// Reactions every window keeps for its life: the root element and the drawing loop's cap follow
// the settings (its `lang` follows the language shown, i18n's `bindDocumentLanguage`), the screen goes back into `lastScreen`, and uncaught errors reach the log.
import { effect } from "@preact/signals";

import type { SettingsStore } from "../settings/store";
import type { UiStore } from "./ui_store";

// `setDrawRate` is the drawing loop's cap (viewer/loop.ts), handed in by the window.
export function bindRoot(settings: SettingsStore, ui: UiStore, root: HTMLElement, setDrawRate: (fps: number) => void): () => void {
  return effect(() => {
    const value = settings.state.value;
    root.style.setProperty("--ui-scale", String(value.uiScale));
    root.dataset.theme = value.theme;
    root.classList.toggle("no-aa", !value.antialias);
    ui.viewerFps.value = value.viewerFps;
    setDrawRate(value.viewerFps);
  });
}

export function bindLastScreen(settings: SettingsStore, ui: UiStore): () => void {
  let first = true;
  return effect(() => {
    const screen = ui.screen.value;
    if (first) {
      first = false;
      return;
    }
    if (settings.value.lastScreen !== screen) settings.set({ lastScreen: screen });
  });
}

type Logger = (level: "error" | "warn", message: string) => void;

export function logUncaught(scope: Window, log: Logger): void {
  scope.addEventListener("error", (event: ErrorEvent) => {
    log("error", `ui: ${event.message} @ ${event.filename}:${event.lineno}`);
  });
  scope.addEventListener("unhandledrejection", (event: PromiseRejectionEvent) => {
    const reason = event.reason instanceof Error ? event.reason.message : String(event.reason);
    log("warn", `ui: unhandled rejection ${reason}`);
  });
}
