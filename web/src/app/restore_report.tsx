// The report of the last restore (figures, added setups, the back end's warnings translated),
// until the user dismisses it.
import { useState } from "preact/hooks";

import { backupText, currentLanguage } from "../i18n";
import { sessionStore } from "./banners";
import { backupWarnings, restoredText } from "./backup_warnings";
import { kRestoreReportKey, readRestoreReport } from "./notices";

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
