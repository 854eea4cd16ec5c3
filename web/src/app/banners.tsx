// The window's notices around the pages: maintenance, the restore report, the persistence
// banner and the toasts. Every text from the back end is shown as text.
import { useEffect, useRef, useState } from "preact/hooks";

import { call } from "../host";
import { backupText, currentLanguage, t } from "../i18n";
import { backupWarnings, restoredText } from "./backup_warnings";
import { followingDriver } from "../dashboard/document/follow";
import { maintenanceActive, readRestoreReport, kRestoreReportKey } from "./notices";
import { persistence } from "./persistence";
import { trapKeys } from "./modal";
import { ReportButton } from "./report_button";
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

function sessionStore(): Storage | undefined {
  try {
    return window.sessionStorage;
  } catch {
    return undefined;
  }
}

export function RestoreReport() {
  const [text, setText] = useState(() => sessionStore()?.getItem(kRestoreReportKey) ?? null);
  const report = readRestoreReport(text);
  if (!report) return null;
  const lang = currentLanguage();
  return (
    <section class="banner restore-report" aria-label={backupText(lang, "reportTitle")}>
      <h2>{backupText(lang, "reportTitle")}</h2>
      <p class="restore-figures">{restoredText(lang, report)}</p>
      {report.setupsAdded > 0 && <p class="restore-setups">{backupText(lang, "setups", { count: report.setupsAdded })}</p>}
      {backupWarnings(report.warnings, lang, false).map((warning, at) => (
        <p key={at} class="banner warning">
          {warning}
        </p>
      ))}
      <button
        type="button"
        onClick={() => {
          sessionStore()?.removeItem(kRestoreReportKey);
          setText(null);
        }}
      >
        {backupText(lang, "dismissReport")}
      </button>
    </section>
  );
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
              <ReportButton incident={toast.incident} />
            </>
          )}
        </div>
      ))}
    </div>
  );
}
