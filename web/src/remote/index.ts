// The window's remote store, wired to the host link, the dashboard document and the window's
// stores. Every window installs it (the following flags); the main window also reports what
// the driver sees while sharing and runs the collector library sync.
import { effect } from "@preact/signals";

import { notifier, toasts } from "../app/stores";
import { ui } from "../app/ui_store";
import type { DashboardWiring } from "../dashboard/live";
import { dashboardStore, useDocument } from "../dashboard/live";
import { documentWritesBlocked, followedDriverName, followedLinkState, followingDriver } from "../dashboard/document/follow";
import { call, onRemote } from "../host";
import { t } from "../i18n";
import { registry } from "../registry";
import { settings } from "../settings/current";
import { playMessageBeep } from "./beep";
import { installedRemote, installedSync } from "./installed";
import { RemoteStore } from "./store";
import { LibrarySyncStore } from "./sync/store";

const kKnownGames = new Set<string>(registry.games.map((game) => game.id));
export const isKnownGame = (game: string): boolean => kKnownGames.has(game);

function sessionStore(): Storage | undefined {
  try {
    return window.sessionStorage;
  } catch {
    return undefined;
  }
}

// Registers the listener at once; `connected` resolves once the host is connected, when the
// current status is asked.
export function installRemote(wiring: DashboardWiring, main: boolean, connected: Promise<unknown>): RemoteStore {
  const store = new RemoteStore(
    {
      main,
      call: (method, params) => call(method, params ?? {}),
      t: (key, values) => t(key, values),
      knownGame: isKnownGame,
      storage: sessionStore,
      remote: () => settings.value.remote,
      settingsGame: () => settings.value.game,
      setSettingsGame: (game) => settings.set({ game }),
      lastScreen: () => settings.value.lastScreen,
      documentGame: () => dashboardStore.game.value,
      dirty: () => dashboardStore.dirty.value,
      loadGameDocument: (game) => wiring.sync.loadGameDocument(game),
      flushDocument: () => wiring.sync.flushDocument(),
      useDocument,
      markDirty: () => dashboardStore.markDirty(),
      screen: () => ui.screen.value,
      setScreen: (screen) => ui.setScreen(screen),
      toast: (text, tone) => toasts.push(text, tone),
      notify: (kind, title, body) => void notifier.notify(kind, title, body),
      beep: (kind) => playMessageBeep(kind),
      now: () => Date.now(),
    },
    { following: followingDriver, writesBlocked: documentWritesBlocked, driverName: followedDriverName, linkState: followedLinkState },
  );
  installedRemote.value = store;
  const sync = new LibrarySyncStore({
    call: (method, params) => call(method, params ?? {}),
    status: () => store.status.value,
    autoSource: () => settings.value.librarySyncSource,
    setAutoSource: (id) => settings.set({ librarySyncSource: id }),
    hidden: () => document.visibilityState === "hidden",
    now: () => Date.now(),
    setTimer: (run, ms) => setTimeout(run, ms),
    clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
  });
  installedSync.value = sync;
  onRemote((envelope) => store.handleEvent(envelope));
  void connected.then(
    () => store.askStatus(),
    () => undefined,
  );
  if (main) {
    // Discovery on every status change, the automatic pass while visible and switched on.
    effect(() => {
      void store.status.value;
      queueMicrotask(() => sync.statusChanged());
    });
    effect(() => {
      void settings.value.librarySyncSource;
      queueMicrotask(() => sync.updateAuto());
    });
    document.addEventListener("visibilitychange", () => sync.visibilityChanged());
    // The driver state whenever the document's game or the shown screen changes.
    effect(() => {
      void dashboardStore.game.value;
      void ui.screen.value;
      queueMicrotask(() => store.sendDriverState());
    });
  }
  return store;
}
