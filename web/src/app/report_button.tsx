// The problem-report button: opens the maker's report page for the current screen, with an
// incident in the address's fragment when there is one. The maker host and the version come
// from the build's deployment values; without a host the button says it could not open.
import { useState } from "preact/hooks";

import { call, currentHost, currentPlatform } from "../host";
import { currentLanguage, t } from "../i18n";
import { gameById } from "../registry";
import { settings } from "../settings/current";
import { deployment } from "./deployment";
import type { Incident } from "./incident";
import { reportAddress } from "./problem_report";
import { ui } from "./ui_store";

export function problemReportAddress(incident: Incident | null, screen: string | undefined): string | null {
  const values = deployment.current();
  const game = settings.value.game;
  return reportAddress({
    host: values.makerHost,
    language: currentLanguage(),
    game,
    gameName: gameById(game)?.name ?? game,
    version: values.version,
    platform: currentPlatform(),
    screen: screen ?? ui.page.value,
    incident,
  });
}

// Opens the address: through the shell on the desktop host (which checks it again), else in a
// new tab. True when it opened.
export async function openProblemReport(incident: Incident | null, screen?: string): Promise<boolean> {
  const address = problemReportAddress(incident, screen);
  if (address === null) return false;
  try {
    if (currentHost().kind === "desktop") {
      await call("open_bug_report", { url: address });
      return true;
    }
    return window.open(address, "_blank", "noopener,noreferrer") !== null;
  } catch {
    return false;
  }
}

export function ReportButton({ incident, screen }: { incident?: Incident | null; screen?: string }) {
  const [opening, setOpening] = useState(false);
  const [failed, setFailed] = useState(false);
  const open = () => {
    setOpening(true);
    setFailed(false);
    openProblemReport(incident ?? null, screen)
      .then((opened) => setFailed(!opened))
      .finally(() => setOpening(false));
  };
  return (
    <span class="report-button">
      <button
        type="button"
        data-action="report-problem"
        title={t("bugReport.hint")}
        disabled={opening}
        onClick={(event) => {
          event.stopPropagation();
          open();
        }}
      >
        {opening ? t("bugReport.opening") : t(incident ? "bugReport.error" : "bugReport.label")}
      </button>
      {failed && (
        <small class="report-failed" role="alert">
          {t("bugReport.failed")}
        </small>
      )}
    </span>
  );
}
