// Starts this window: stores wired to the host link, then the start-up steps, then the
// updater schedule in the main window.
import { followingDriver } from "../dashboard/document/follow";
import { connectDashboard, type DashboardWiring, dashboardStore } from "../dashboard/live";
import { applyPlatform, call, connectHost, currentHost, currentPlatform, engineCommand, ensureLocalNetwork, log, onNotice, onPaneFlush, onFlush, telemetry } from "../host";
import { isRecord } from "../host/types";
import { bindDocumentLanguage, loadLanguage, noticeText, t } from "../i18n";
import { loadSettings } from "../settings";
import { settings } from "../settings/current";
import { clearTrackMapCache } from "../trackmap";
import { setDrawRate } from "../viewer/loop";
import { deployment } from "./deployment";
import { gameFollower, wantedGame } from "./game_following";
import { noticeEffect, type NoticeEffectWorld } from "./notice_effects";
import { applyNotice, takeRestoreReload } from "./notices";
import { prefetchPages } from "./page_modules";
import { windowReady } from "./readiness";
import { forgetPane, openPane } from "./panes";
import { persistence } from "./persistence";
import { panesAllowed, runStartUp } from "./start_up";
import { mode, notifier, toasts, updater } from "./stores";
import { ui } from "./ui_store";
import { registerOverlayShortcuts } from "./overlay_shortcuts";
import { bindLastScreen, bindRoot, logUncaught } from "./window_effects";

export const ready = { value: false };

// The window's document saving and game switching, for the pages that save or switch (the
// editor); set once start-up has wired the store.
let windowWiring: DashboardWiring | undefined;
export function dashboardWiring(): DashboardWiring | undefined {
  return windowWiring;
}

function sessionStore(): Storage | undefined {
  try {
    return window.sessionStorage;
  } catch {
    return undefined;
  }
}

async function platformName(kind: string): Promise<string> {
  const asked = new URLSearchParams(window.location.search).get("platform");
  if (asked !== null) return applyPlatform(asked);
  if (kind !== "desktop") return applyPlatform("web");
  try {
    const info = await call("app_info");
    return applyPlatform(isRecord(info) ? info.platform : "web");
  } catch {
    return applyPlatform("web");
  }
}

// What the main window's notices show and change.
function noticeWorld(wiring: DashboardWiring): NoticeEffectWorld {
  return {
    t,
    errorText: (notice) => noticeText(notice),
    toast: (text, tone, action) => toasts.push(text, tone, action),
    notify: (kind, title, body) => notifier.notify(kind, title, body),
    following: () => followingDriver.value,
    referenceMode: () => settings.value.engine.referenceMode,
    setPsIp: (ip) => settings.set({ psIp: ip }),
    switchGame: (game) => void wiring.sync.switchGameDocument(game).catch(() => undefined),
    openReport: (sessionId) => ui.openReport(sessionId),
  };
}

export async function startWindow(): Promise<void> {
  const root = document.documentElement;
  if (mode.kind === "overlay") return;
  logUncaught(window, log);
  bindRoot(settings, ui, root, setDrawRate);
  bindDocumentLanguage(root);
  const restoreReload = takeRestoreReload(sessionStore());
  const main = mode.kind === "main";
  const wiring = connectDashboard((text, tone) => toasts.push(text, tone), { main });
  windowWiring = wiring;
  onNotice((notice) => {
    applyNotice(notice, {
      main,
      persistence,
      storage: sessionStore(),
      reload: () => window.location.reload(),
      clearTrackOutlines: clearTrackMapCache,
    });
    if (main) noticeEffect(notice, noticeWorld(wiring));
  });
  onFlush(() => persistence.wait());
  if (mode.kind === "pane") {
    const page = mode.page;
    onPaneFlush(() => forgetPane(page));
  }
  // One switch path: the start-up's switch and the follower's both ask for the game the window
  // should hold when they ask (the running game over the settings' one), and the last asked wins.
  const switchToWanted = () => wiring.sync.switchGameDocument(wantedGame(telemetry.status, settings.value.gameAuto, followingDriver.value, settings.value.game));
  const follow = gameFollower({
    documentGame: () => dashboardStore.game.value,
    gameAuto: () => settings.value.gameAuto,
    following: () => followingDriver.value,
    switchGame: () => void switchToWanted().catch(() => undefined),
  });
  telemetry.subscribe("status", () => follow(telemetry.status));
  if (main) prefetchPages();
  // The engineer's voice and Max's answers play in the main window only. Their code is a
  // chunk of its own, fetched at once but kept out of the script that must load before the
  // first paint.
  const voice = main ? import("../voice") : undefined;
  const max = main ? import("../max") : undefined;
  // Every window follows the link's status (a pane's writes stay blocked while following); the
  // code is a chunk of its own, its listener registered before the host connects.
  let hostConnected: (value: unknown) => void = () => undefined;
  const connected = new Promise<unknown>((resolve) => {
    hostConnected = resolve;
  });
  void import("../remote").then(({ installRemote }) => installRemote(wiring, main, connected));
  void voice?.then(({ installVoice }) => installVoice(window, (note) => toasts.push(note, "info")));
  try {
    await runStartUp({
      mode,
      connectHost: async () => {
        const host = await connectHost();
        root.dataset.host = host.kind;
        hostConnected(host);
        // The build's deployment values, before any page can read them.
        await deployment.load(call);
        return host;
      },
      call,
      platform: platformName,
      // The chosen language's table before the first page is drawn in it.
      loadSettings: async () => {
        await loadSettings(navigator.language);
        await loadLanguage(settings.value.language).catch(() => undefined);
      },
      settings: () => settings.value,
      status: () => telemetry.status,
      onStatus: (listener) => telemetry.subscribe("status", listener),
      loadDocument: switchToWanted,
      ui,
      restoreReload,
      openPane,
      log,
      translate: (key) => t(key),
      setTitle: (title) => {
        document.title = title;
      },
      engineCommand,
      ensureLocalNetwork,
    });
  } catch {
    // A failed step ends start-up early; the window is ready all the same.
  }
  bindLastScreen(settings, ui);
  // Max listens once the host is known (the desktop host only).
  if (max) (await max).installMax();
  // The game overlay's shortcuts belong to the computer app's main window.
  if (main && currentHost().kind === "desktop" && panesAllowed(currentPlatform(), "desktop")) {
    registerOverlayShortcuts({
      combos: () => {
        const shortcuts = settings.state.value.shortcuts;
        return { toggle: shortcuts.overlayToggle, edit: shortcuts.overlayEdit };
      },
      call,
      warn: (key) => toasts.push(t("overlay.shortcutTaken", { key }), "warning"),
    });
  }
  ready.value = true;
  windowReady.value = true;
  root.dataset.ready = "1";
  performance.mark("varnell:ready");
  if (main) updater.start();
}
