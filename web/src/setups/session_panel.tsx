// The session setup panel of the session analysis block: the setup declared for a session, and
// associating a fitting library setup with it or removing the association. Read-only while
// following a driver; rebuilt when the session or the role changes.
import { useState } from "preact/hooks";

import { followingDriver } from "../dashboard/document/follow";
import { t } from "../i18n";
import { associableSession, contextChanged, setupFits } from "./library";
import { useChangeRunner, useLibraryData } from "./library_data";
import { ParametersTable } from "./parameters_table";
import { currentRoleKey } from "./role_key";
import "./session_panel.css";

export function SessionSetupPanel({ sessionId }: { sessionId: string }) {
  return <Panel key={`${sessionId}:${currentRoleKey()}`} sessionId={sessionId} readOnly={followingDriver.value} />;
}

function Panel({ sessionId, readOnly }: { sessionId: string; readOnly: boolean }) {
  const { state, reload } = useLibraryData(sessionId);
  const { busy, writeError, run } = useChangeRunner(reload);
  const [chosen, setChosen] = useState("");
  const [asking, setAsking] = useState<"replace" | "remove" | null>(null);
  if (state.status === "loading") return <p class="setup-panel-hint">{t("report.loading")}</p>;
  if (state.status === "failed")
    return (
      <p class="setup-panel-warning" data-setup-panel="failed">
        {t("setupLibrary.loadError")}{" "}
        <button type="button" onClick={reload}>
          {t("error.retry")}
        </button>
      </p>
    );
  const { rows, library, snapshot } = state.data;
  const row = readOnly ? undefined : associableSession(rows, sessionId);
  const fitting = row ? library.filter((setup) => setupFits(setup, row)) : [];
  const pick = fitting.find((setup) => setup.id === chosen);
  const assign = () => {
    if (!pick || busy) return;
    setAsking(null);
    run("setup_assign", { sessionId, setupId: pick.id }, () => setChosen(""));
  };
  const remove = () => {
    setAsking(null);
    run("setup_assign", { sessionId, setupId: null }, () => undefined);
  };
  return (
    <div class="setup-panel" data-setup-panel="ready">
      <p class="setup-panel-hint">{t("setupLibrary.declarationHint")}</p>
      {readOnly && <p class="setup-panel-hint">{t("setupLibrary.readOnly")}</p>}
      {snapshot === null ? (
        <p data-setup-panel="unassigned">{t("setupLibrary.unassigned")}</p>
      ) : (
        <div data-setup-panel="assigned">
          <h4>{snapshot.setup.name}</h4>
          {snapshot.setup.notes !== "" && <p>{snapshot.setup.notes}</p>}
          <ParametersTable parameters={snapshot.setup.parameters} />
          {contextChanged(snapshot, rows, sessionId) && (
            <p class="setup-panel-warning" data-setup-panel="context-changed">
              {t("setupLibrary.contextChanged")}
            </p>
          )}
        </div>
      )}
      {row && fitting.length === 0 && (
        <p class="setup-panel-hint" data-setup-panel="create-in-tools">
          {t("setupLibrary.createInTools")}
        </p>
      )}
      {row && (
        <div class="setup-panel-row">
          {fitting.length > 0 && (
            <>
              <label>
                <span>{t("setupLibrary.compatible")}</span>
                <select name="session-setup" value={pick ? chosen : ""} disabled={busy} onChange={(event) => setChosen(event.currentTarget.value)}>
                  <option value="">{t("setupLibrary.choose")}</option>
                  {fitting.map((setup) => (
                    <option key={setup.id} value={setup.id}>
                      {setup.name}
                    </option>
                  ))}
                </select>
              </label>
              <button type="button" data-action="assign-setup" disabled={!pick || busy} onClick={() => (snapshot === null ? assign() : setAsking("replace"))}>
                {t("setupLibrary.assign")}
              </button>
            </>
          )}
          {snapshot !== null && (
            <button type="button" data-action="remove-setup" disabled={busy} onClick={() => setAsking("remove")}>
              {t("setupLibrary.unlink")}
            </button>
          )}
        </div>
      )}
      {asking !== null && (
        <div role="alertdialog" aria-modal="false" data-setup-panel="confirm">
          <p>{asking === "replace" ? t("setupLibrary.replaceConfirm") : t("setupLibrary.unlinkConfirm")}</p>
          <button type="button" data-action="confirm-setup-change" disabled={busy} onClick={asking === "replace" ? assign : remove}>
            {asking === "replace" ? t("setupLibrary.assign") : t("setupLibrary.unlink")}
          </button>
          <button type="button" onClick={() => setAsking(null)}>
            {t("common.cancel")}
          </button>
        </div>
      )}
      {writeError && <p class="setup-panel-warning">{t("setupLibrary.writeError")}</p>}
    </div>
  );
}
