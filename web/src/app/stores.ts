// The window's shared stores.
import { call, currentHost, log, onUpdate } from "../host";
import { currentPlatform } from "../host/platform";
import { settings } from "../settings/current";
import { cleanText } from "./incident";
import { Notifier } from "./notify";
import { ToastStore } from "./toasts";
import { ui } from "./ui_store";
import { UpdaterStore } from "./updater";
import { thisWindowMode } from "./window_mode";

export const mode = thisWindowMode();
export const toasts = new ToastStore({ where: () => ui.page.value, log });

// Updates run only in the desktop app's main window.
export function updatesSupported(): boolean {
  const platform = currentPlatform();
  return mode.kind === "main" && currentHost().kind === "desktop" && (platform === "windows" || platform === "macos" || platform === "linux");
}

export const updater = new UpdaterStore({
  call: (method) => call(method),
  onUpdate,
  log,
  get supported() {
    return updatesSupported();
  },
});

// Notifications while this window is hidden, through the desktop shell only.
export const notifier = new Notifier({
  settings: () => settings.value,
  hidden: () => typeof document === "object" && document.visibilityState === "hidden",
  desktop: () => currentHost().kind === "desktop",
  send: (title, body) => call("notify", { title: cleanText(title, 80), body: cleanText(body, 240) }),
});
