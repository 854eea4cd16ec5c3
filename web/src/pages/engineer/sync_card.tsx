// The card "Collector and offline library": while following, the download of the driver's
// completed sessions to this device (now, cancel, automatic, or disconnect to study offline);
// otherwise a pointer to the Sessions page.
import { ui } from "../../app/ui_store";
import { currentLanguage, t } from "../../i18n";
import { installedSync } from "../../remote/installed";
import type { RemoteStore } from "../../remote/store";
import type { LibrarySyncStore } from "../../remote/sync/store";
import { dateLocale } from "../sessions/format";

function statusLine(sync: LibrarySyncStore, connected: boolean): string {
  const progress = sync.progress.value;
  const result = sync.result.value;
  if (sync.busy.value) return t("librarySync.progress", { n: progress?.scanned ?? 0, total: progress?.total ?? 0, copied: progress?.copied ?? 0 });
  if (result) return t("librarySync.done", { n: result.copied });
  return t(connected ? "librarySync.ready" : "librarySync.waiting");
}

const lastText = (ms: number) => new Intl.DateTimeFormat(dateLocale(currentLanguage()), { dateStyle: "medium", timeStyle: "short" }).format(new Date(ms));

export function LibrarySyncCard({ store }: { store: RemoteStore }) {
  const sync = installedSync.value;
  const status = store.status.value;
  if (!sync) return null;
  if (status.role !== "engineer") {
    return (
      <section class="card remote-sync" data-card="sync">
        <h2>{t("librarySync.title")}</h2>
        <p>{t("librarySync.collector")}</p>
        <div class="remote-actions">
          <button type="button" onClick={() => ui.setPage("sessions")}>
            {t("nav.sessions")}
          </button>
        </div>
      </section>
    );
  }
  const connected = status.state === "connected";
  const source = sync.source.value;
  const busy = sync.busy.value;
  const last = sync.lastSync.value;
  const limited = (busy ? sync.progress.value : sync.result.value)?.limited === true;
  const error = sync.error.value;
  const study = async () => {
    sync.stop();
    await store.disconnect();
    ui.openAnalysis({ tab: "compare", compare: null });
  };
  return (
    <section class="card remote-sync" data-card="sync">
      <h2>{t("librarySync.title")}</h2>
      <p>{t("librarySync.help")}</p>
      <div class="remote-actions">
        <button type="button" data-action="sync-now" disabled={!connected || source === null || busy} onClick={() => void sync.pass(true)}>
          {t("librarySync.now")}
        </button>
        {busy && (
          <button type="button" data-action="sync-cancel" onClick={() => sync.cancel()}>
            {t("librarySync.cancel")}
          </button>
        )}
        <button type="button" data-action="sync-study" disabled={busy || !connected} onClick={() => void study()}>
          {t("librarySync.study")}
        </button>
      </div>
      {source !== null && (
        <label class="switch-row">
          <input type="checkbox" data-action="sync-auto" checked={sync.autoOn} onChange={(event) => sync.setAuto(event.currentTarget.checked)} />
          <span>{t("librarySync.auto")}</span>
        </label>
      )}
      <p class="hint">{t("librarySync.scope")}</p>
      <p class="remote-sync-status" aria-live="polite">
        {statusLine(sync, connected)}
      </p>
      {last !== null && <p class="hint">{t("librarySync.last", { date: lastText(last) })}</p>}
      {limited && <p class="hint">{t("librarySync.limit")}</p>}
      {error !== null && (
        <p class="remote-sync-error" role="alert">
          {`${t("librarySync.error")} ${error}`}
        </p>
      )}
    </section>
  );
}
