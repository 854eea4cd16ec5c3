// The update panel (in the settings page and inside the banner) and the main window's update
// banner, or its blocking dialog while an update installs. Release notes are plain text.
import { useEffect, useRef } from "preact/hooks";

import { t } from "../i18n";
import { trapKeys } from "./modal";
import { updatesSupported, updater } from "./stores";
import { isBlocking, isBusy, type UpdaterStatus } from "./updater";

const kPhaseKeys: Record<string, string> = {
  checking: "updates.checking",
  downloading: "updates.downloading",
  preparing: "updates.preparing",
  installing: "updates.installing",
};

export function progressPercent(status: UpdaterStatus): number {
  if (status.totalBytes <= 0) return 0;
  return Math.min(100, Math.max(0, Math.round((status.downloadedBytes / status.totalBytes) * 100)));
}

function statusLine(status: UpdaterStatus): string | null {
  if (status.restartRequired) return t("updates.restartRequired");
  const phase = kPhaseKeys[status.phase];
  if (phase) return t(phase, { pct: progressPercent(status) });
  if (status.available) return null;
  return t(status.phase === "idle" ? "updates.idle" : "updates.initial");
}

export function UpdatePanel({ inBanner }: { inBanner: boolean }) {
  const status = updater.snapshot.value;
  if (!inBanner && !updatesSupported()) return <p class="update-panel">{t("updates.unsupported.platform")}</p>;
  if (!status) return null;
  if (status.unsupportedReason) return inBanner ? null : <p class="update-panel">{t(`updates.unsupported.${status.unsupportedReason}`)}</p>;
  const busy = isBusy(status);
  const line = statusLine(status);
  return (
    <div class="update-panel">
      <h2>{status.available ? t("updates.available", { version: status.available.version }) : t("updates.title")}</h2>
      {!inBanner && status.currentVersion && <p>{t("updates.version", { version: status.currentVersion })}</p>}
      {line && <p class="update-status">{line}</p>}
      {status.phase === "downloading" && status.totalBytes > 0 && <progress max={100} value={progressPercent(status)} />}
      {updater.showError.value && status.error && <p class="update-error">{t(`updates.error.${status.error.code}`)}</p>}
      {status.blocker && <p class="update-blocker">{t(`updates.blocker.${status.blocker}`)}</p>}
      {!inBanner && status.available && (
        <details>
          <summary>{status.available.version}</summary>
          <pre class="release-notes">{status.available.notes}</pre>
        </details>
      )}
      {status.available && !busy && <p>{t("updates.hint")}</p>}
      <div class="update-buttons">
        {status.restartRequired ? (
          <button type="button" onClick={() => void updater.restart()}>
            {t("updates.restart")}
          </button>
        ) : (
          <>
            {status.available && (
              <button type="button" disabled={busy} onClick={() => void updater.run("apply", true)}>
                {t("updates.apply")}
              </button>
            )}
            {!inBanner && (
              <button type="button" disabled={busy} onClick={() => void updater.run("check", true)}>
                {t("updates.check")}
              </button>
            )}
            {inBanner && !busy && (
              <button type="button" onClick={() => updater.later()}>
                {t("updates.later")}
              </button>
            )}
          </>
        )}
      </div>
    </div>
  );
}

// Whether the banner shows: a download, an error not dismissed, or a version not dismissed.
export function bannerShown(status: UpdaterStatus, showError: boolean, errorDismissed: boolean, dismissed: string | null): boolean {
  if (status.phase === "downloading") return true;
  if (showError && status.error && !errorDismissed) return true;
  return status.available !== null && status.available.version !== dismissed;
}

export function UpdateDialog() {
  const box = useRef<HTMLDivElement>(null);
  const status = updater.snapshot.value;
  const blocking = status !== null && status.phase !== "unsupported" && isBlocking(status);
  useEffect(() => {
    if (!blocking) return;
    (box.current?.querySelector("button") ?? box.current)?.focus();
    return trapKeys(() => box.current, true);
  }, [blocking]);
  if (!blocking) return null;
  return (
    <div class="modal-backdrop">
      <div class="modal update-dialog" role="dialog" aria-modal="true" aria-label={t("updates.title")} tabIndex={-1} ref={box}>
        <UpdatePanel inBanner />
      </div>
    </div>
  );
}

export function UpdateBanner() {
  const status = updater.snapshot.value;
  if (!status || status.phase === "unsupported" || isBlocking(status)) return null;
  if (!bannerShown(status, updater.showError.value, updater.bannerErrorDismissed.value, updater.dismissedVersion.value)) return null;
  return (
    <section class="banner update-banner">
      <UpdatePanel inBanner />
    </section>
  );
}
