// The window's notices around the pages: maintenance, the restore report, the persistence
// banner and the toasts. Every text from the back end is shown as text.
import { useEffect, useRef, useState } from "preact/hooks";

import { call } from "../host";
import { t } from "../i18n";
import { followingDriver } from "../dashboard/document/follow";
import { maintenanceActive, kRestoreReportKey } from "./notices";
import { persistence } from "./persistence";
import { trapKeys } from "./modal";
import { lazyModule } from "./lazy_module";
import { ReportButtonSlot } from "./report_button_slot";
import { toasts } from "./stores";

export function MaintenanceNotice() {
  const box = useRef<HTMLDivElement>(null);
  const active = maintenanceActive.value;
  useEffect(() => {
    if (!active) return;
    box.current?.focus();
    return trapKeys(() => box.current, false);
  }, [active]);
  if (!active) return null;
  return (
    <div class="modal-backdrop">
      <div class="modal maintenance-notice" role="alertdialog" aria-modal="true" tabIndex={-1} ref={box}>
        <h2>{t("maintenance.title")}</h2>
        <p>{t("maintenance.hint")}</p>
      </div>
    </div>
  );
}

export function sessionStore(): Storage | undefined {
  try {
    return window.sessionStorage;
  } catch {
    return undefined;
  }
}

// The report of the last restore, shown once after the reload; its code arrives only when a
// report is waiting.
const restoreReport = lazyModule(() => import("./restore_report"));

export function RestoreReport() {
  if (!sessionStore()?.getItem(kRestoreReportKey)) return null;
  const loaded = restoreReport();
  return loaded ? <loaded.RestoreReport /> : null;
}

export function PersistenceBanner() {
  const [retrying, setRetrying] = useState(false);
  const failing = persistence.firstError.value;
  if (!failing) return null;
  const retry = () => {
    setRetrying(true);
    call("engine_command", { cmd: { type: "retryPersistence" } })
      .catch(() => undefined)
      .finally(() => setRetrying(false));
  };
  return (
    <section class="banner persistence-banner" role="alert">
      <h2>{t("history.saveFailed")}</h2>
      <p>{t("history.saveFailedHint")}</p>
      {typeof failing.detail === "string" && failing.detail !== "" && <p class="detail">{failing.detail}</p>}
      {!followingDriver.value && (
        <button type="button" disabled={retrying} onClick={retry}>
          {t("error.retry")}
        </button>
      )}
    </section>
  );
}

export function ToastRegion() {
  return (
    <div class="toast-region" role="status" aria-live="polite">
      {toasts.toasts.value.map((toast) => (
        // biome-ignore lint/a11y/noStaticElementInteractions lint/a11y/useKeyWithClickEvents: a click anywhere on a toast is a mouse shortcut for its close; keyboard users let it time out or use its button
        <div key={toast.id} class="toast" data-tone={toast.tone} onClick={() => toasts.dismiss(toast.id)}>
          <span>{toast.text}</span>
          {toast.action && (
            <button
              type="button"
              onClick={(event) => {
                event.stopPropagation();
                toasts.runAction(toast.id);
              }}
            >
              {toast.action.label}
            </button>
          )}
          {toast.incident && (
            <>
              <small>{t("bugReport.id", { id: toast.incident.id })}</small>
              <ReportButtonSlot incident={toast.incident} />
            </>
          )}
        </div>
      ))}
    </div>
  );
}
