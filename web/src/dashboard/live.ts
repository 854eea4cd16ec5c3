// The window's dashboard document wired to the page's host link and settings. Start-up calls
// `connectDashboard` once, with the toast function of the page.
import { call, log, onFlush, onSynced, saveDocument } from "../host";
import { currentLanguage } from "../i18n/messages";
import { settings } from "../settings/current";
import { setDocumentGame } from "../viewer/document_game";
import { documentWritesBlocked, followingDriver } from "./document/follow";
import { DashboardStore } from "./document/store";
import { DocumentSync, type LoadedDocument, type Tone } from "./document/sync";
import { AutoVersions, DocumentVersions } from "./document/versions";
import { defaultDashboard, defaultScreenNames, templateScreenFor } from "./templates";

export const dashboardStore = new DashboardStore({
  game: settings.value.game,
  screenFor: (position, canvas, game) => templateScreenFor(position, currentLanguage(), canvas, game),
});
export const documentVersions = new DocumentVersions(dashboardStore, call, log);

export interface DashboardWiring {
  sync: DocumentSync;
  autoVersions: AutoVersions | undefined;
}

// A document read for a game goes into the store with the game's short name and fuel unit.
export function useDocument(loaded: LoadedDocument, game: string): void {
  setDocumentGame(game);
  dashboardStore.load(loaded.doc, game);
}

export function connectDashboard(toast: (text: string, tone: Tone) => void, options: { main: boolean }): DashboardWiring {
  const sync = new DocumentSync({
    store: dashboardStore,
    link: { load: (game) => call("load_document", { game }), save: (json, game) => saveDocument(json, game), log },
    toast,
    language: currentLanguage,
    defaultDocument: defaultDashboard,
    screenNames: defaultScreenNames,
    writesBlocked: () => documentWritesBlocked.value,
    following: () => followingDriver.value,
    settingsGame: () => settings.value.game,
    setSettingsGame: (game) => settings.set({ game }),
    gameLoaded: setDocumentGame,
  });
  onFlush(() => sync.flushDocument());
  onSynced((what, game) => {
    if (what === "document") sync.reloadAfterSync(game).catch(() => undefined);
  });
  window.addEventListener("beforeunload", () => sync.flushOnLeave());
  window.addEventListener("pagehide", () => sync.flushOnLeave());
  let autoVersions: AutoVersions | undefined;
  if (options.main) {
    autoVersions = new AutoVersions(dashboardStore, documentVersions, currentLanguage);
    autoVersions.start();
  }
  return { sync, autoVersions };
}
