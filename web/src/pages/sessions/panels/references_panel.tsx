// Named references: save an official valid lap of the session as a named reference for its
// game, car and track, list, rename and delete them, open one in the lap view, and make one the
// live session's reference. Read-only (no save, rename or delete) while following a driver.
import { useEffect, useState } from "preact/hooks";

import { ui } from "../../../app/ui_store";
import { followingDriver } from "../../../dashboard/document/follow";
import { call } from "../../../host";
import { currentLanguage, referenceText, t } from "../../../i18n";
import { lapTimeText } from "../../../viewer/time_text";
import type { LapView, LiveContext, SessionRow } from "../answers";
import { canApply, eligibleLaps, isKnownContext, readReferences, type SavedReference, selectedLap, validName } from "./references";

export interface ReferencesPanelProps {
  row: Pick<SessionRow, "id" | "gameId" | "carKey" | "trackKey">;
  laps: readonly LapView[];
  live: LiveContext | null;
  onChanged: () => void;
}

type Action = { kind: "save" } | { kind: "rename" | "delete" | "apply"; id: string } | null;

const kMessages = ["saveContextUnavailable", "invalidName", "saveFailed", "renameFailed", "deleteFailed", "applyFailed"] as const;
type MessageName = (typeof kMessages)[number];

function useReferences(row: ReferencesPanelProps["row"], known: boolean, reload: number) {
  const [list, setList] = useState<SavedReference[]>([]);
  const [loading, setLoading] = useState(false);
  const [failed, setFailed] = useState(false);
  useEffect(() => {
    setList([]);
    setFailed(false);
    if (!known) {
      setLoading(false);
      return undefined;
    }
    let live = true;
    setLoading(true);
    const filter = { gameId: row.gameId, carKey: row.carKey, trackKey: row.trackKey };
    call("reference_laps", { filter }).then(
      (answer) => {
        if (!live) return;
        setList(readReferences(answer, filter));
        setLoading(false);
      },
      () => {
        if (!live) return;
        setFailed(true);
        setLoading(false);
      },
    );
    return () => {
      live = false;
    };
  }, [row.gameId, row.carKey, row.trackKey, known, reload]);
  return { list, loading, failed };
}

export function ReferencesPanel({ row, laps, live, onChanged }: ReferencesPanelProps) {
  const lang = currentLanguage();
  const rt = (name: string) => referenceText(lang, name);
  const following = followingDriver.value;
  const known = isKnownContext(row);
  const [reload, setReload] = useState(0);
  const { list, loading, failed } = useReferences(row, known, reload);
  const [name, setName] = useState("");
  const [chosenLap, setChosenLap] = useState<string | null>(null);
  const [editing, setEditing] = useState<{ id: string; name: string } | null>(null);
  const [action, setAction] = useState<Action>(null);
  const [message, setMessage] = useState<MessageName | null>(null);
  const eligible = eligibleLaps(laps);
  const selected = selectedLap(eligible, chosenLap);
  const applicable = canApply(row, live);
  const busy = action !== null;

  // Runs one action at a time; the message is cleared first, a failure shows its own.
  const run = (next: NonNullable<Action>, request: () => Promise<unknown>, failure: MessageName, done?: () => void) => {
    if (busy) return;
    setMessage(null);
    setAction(next);
    request().then(
      () => {
        setAction(null);
        done?.();
        if (next.kind !== "apply") {
          setReload((n) => n + 1);
          onChanged();
        }
      },
      () => {
        setAction(null);
        setMessage(failure);
      },
    );
  };
  const save = () => {
    if (busy) return;
    setMessage(null);
    if (!known) return setMessage("saveContextUnavailable");
    if (!validName(name)) return setMessage("invalidName");
    if (selected === null) return;
    run(
      { kind: "save" },
      () => call("save_reference_lap", { sessionId: row.id, lapId: selected, name: name.trim() }),
      "saveFailed",
      () => setName(""),
    );
  };
  const rename = (id: string, newName: string) => {
    if (busy) return;
    setMessage(null);
    if (!validName(newName)) return setMessage("invalidName");
    run(
      { kind: "rename", id },
      () => call("rename_reference_lap", { id, name: newName.trim() }),
      "renameFailed",
      () => setEditing(null),
    );
  };
  const remove = (id: string) => run({ kind: "delete", id }, () => call("delete_reference_lap", { id }), "deleteFailed");
  const apply = (r: SavedReference) => {
    if (!applicable) return;
    run(
      { kind: "apply", id: r.id },
      () => call("engine_command", { cmd: { type: "setStoredReference", sessionId: r.sessionId, lapId: r.lapId, lap: r.lap, timeMs: r.timeMs } }),
      "applyFailed",
    );
  };
  const open = (r: SavedReference) =>
    ui.openAnalysis({ tab: "lap", lap: { sessionId: r.sessionId, lapId: r.lapId, lap: r.lap, timeMs: r.timeMs }, compare: null, sessionId: null, focus: null });

  return (
    <section class="sessions-panel" data-panel="references">
      <h4>{rt("title")}</h4>
      {following && (
        <p class="report-hint" data-line="read-only">
          {rt("readOnlyFollowing")}
        </p>
      )}
      {failed && (
        <p class="report-banner" role="alert" data-state="failed">
          {rt("loadFailed")}{" "}
          <button type="button" data-action="retry" disabled={loading} onClick={() => setReload((n) => n + 1)}>
            {rt("retry")}
          </button>
        </p>
      )}
      {loading && <p data-state="loading">{rt("loading")}</p>}
      {!known && <p data-state="unknown-context">{rt("contextUnavailable")}</p>}
      {known && !loading && !failed && list.length === 0 && <p data-state="empty">{rt("noReferences")}</p>}
      {!applicable && list.length > 0 && (
        <p class="report-hint" data-line="apply-hint">
          {rt("applyUnavailable")}
        </p>
      )}
      {list.length > 0 && (
        <ul class="sessions-references">
          {list.map((r) => (
            <li key={r.id} data-reference={r.id}>
              {editing?.id === r.id ? (
                <form
                  onSubmit={(event) => {
                    event.preventDefault();
                    rename(r.id, editing.name);
                  }}
                >
                  <input value={editing.name} aria-label={rt("referenceName")} disabled={busy} onInput={(event) => setEditing({ id: r.id, name: event.currentTarget.value })} />
                  <button type="submit" data-action="rename-save" disabled={busy}>
                    {rt("rename")}
                  </button>
                  <button type="button" data-action="rename-cancel" onClick={() => setEditing(null)}>
                    {rt("cancel")}
                  </button>
                </form>
              ) : (
                <span class="sessions-reference-name">{r.name}</span>
              )}{" "}
              <span class="report-hint">
                {t("report.lapN", { n: r.lap })} · {lapTimeText(r.timeMs)}
              </span>{" "}
              <button type="button" data-action="open-lap" onClick={() => open(r)}>
                {rt("openLap")}
              </button>
              <button type="button" data-action="apply" disabled={!applicable || busy} title={applicable ? undefined : rt("applyUnavailable")} onClick={() => apply(r)}>
                {action?.kind === "apply" && action.id === r.id ? rt("applying") : rt("apply")}
              </button>
              {!following && editing?.id !== r.id && (
                <>
                  <button type="button" data-action="rename" disabled={busy} onClick={() => setEditing({ id: r.id, name: r.name })}>
                    {rt("rename")}
                  </button>
                  <button type="button" data-action="delete" disabled={busy} onClick={() => remove(r.id)}>
                    {rt("delete")}
                  </button>
                </>
              )}
            </li>
          ))}
        </ul>
      )}
      {!following && (
        <form
          class="sessions-reference-save"
          onSubmit={(event) => {
            event.preventDefault();
            save();
          }}
        >
          <select
            aria-label={rt("lapToSave")}
            value={selected ?? ""}
            disabled={!known || eligible.length === 0 || busy}
            onChange={(event) => setChosenLap(event.currentTarget.value)}
          >
            {eligible.length === 0 && <option value="">{rt("chooseLap")}</option>}
            {eligible.map((lap) => (
              <option key={lap.lapId} value={lap.lapId}>
                {t("report.lapN", { n: lap.number })} · {lapTimeText(lap.timeMs)}
              </option>
            ))}
          </select>
          <input
            data-field="reference-name"
            aria-label={rt("referenceName")}
            placeholder={rt("namePlaceholder")}
            value={name}
            disabled={!known || busy}
            onInput={(event) => setName(event.currentTarget.value)}
          />
          <button type="submit" data-action="save-reference" disabled={!known || eligible.length === 0 || busy}>
            {action?.kind === "save" ? rt("saving") : rt("saveReference")}
          </button>
          {known && eligible.length === 0 && <p class="report-hint">{rt("noEligibleLaps")}</p>}
          {!known && <p class="report-hint">{rt("saveContextUnavailable")}</p>}
        </form>
      )}
      {message !== null && (
        <p class="report-error" role="alert" data-message={message}>
          {rt(message)}
        </p>
      )}
    </section>
  );
}
