// "Compare laps": two picks (the automatic partner once), the request when both are ready and
// of the same known context, and the result.
import { useEffect, useRef, useState } from "preact/hooks";

import { ui } from "../../app/ui_store";
import { call } from "../../host";
import { errorText } from "../../host/errors";
import { t } from "../../i18n";
import { type LapPick, pickKey, readCompare, studyNames } from "../../study/picks";
import { sameKnownContext } from "../sessions/compare";
import { type LapComparison, readComparison } from "./compare_answer";
import { CompareResult } from "./compare_view";
import { LapPicker } from "./lap_picker";
import { autoPartner, firstOwn, isOwn, type SessionRow } from "./rows";

type Outcome = { state: "none" } | { state: "ready"; result: LapComparison } | { state: "failed"; text: string };

const kIncompatible = "compare.context.incompatible";

function initialPicks(compare: unknown, rows: readonly SessionRow[]): [LapPick | null, LapPick | null] {
  const stored = readCompare(compare);
  if (stored) return [stored.a, stored.b];
  const own = firstOwn(rows);
  return [own ? { sessionId: own.id, lapId: null, lap: -1, timeMs: 0 } : null, null];
}

// The names of the two laps: row names, each with its lap when both read alike (a blank
// driver is one's own session).
export function compareNames(a: LapPick, b: LapPick, rows: readonly SessionRow[], you: string, lapText: (n: number) => string): [string, string] {
  const studyRow = (pick: LapPick) => {
    const row = rows.find((r) => r.id === pick.sessionId);
    return row ? { id: row.id, driver: isOwn(row) ? null : row.driver, carName: row.carName, trackName: row.trackName } : null;
  };
  return studyNames(a, b, [studyRow(a), studyRow(b)], you, lapText);
}

export function CompareTab({ rows }: { rows: readonly SessionRow[] }) {
  const initial = ui.analysis.value.compare;
  const [picks, setPicks] = useState<[LapPick | null, LapPick | null]>(() => initialPicks(initial, rows));
  // The automatic partner is offered once: a user's choice of B or a swap also ends it.
  const partnerDone = useRef(false);
  const firstInitial = useRef(initial);
  useEffect(() => {
    if (firstInitial.current === initial) return;
    firstInitial.current = initial;
    partnerDone.current = false;
    setPicks(initialPicks(initial, rows));
  }, [initial]);
  const [a, b] = picks;
  useEffect(() => {
    if (partnerDone.current || !a || b) return;
    if (!rows.some((r) => r.id === a.sessionId)) return;
    partnerDone.current = true;
    const partner = autoPartner(rows, a.sessionId);
    if (partner) setPicks([a, { sessionId: partner.id, lapId: null, lap: -1, timeMs: 0 }]);
  }, [a?.sessionId, b === null, rows]);
  const rowA = a ? rows.find((r) => r.id === a.sessionId) : undefined;
  const rowB = b ? rows.find((r) => r.id === b.sessionId) : undefined;
  const ready = a !== null && b !== null && a.lap >= 0 && b.lap >= 0;
  const compatible = rowA !== undefined && rowB !== undefined && sameKnownContext(rowA, rowB);
  const key = `${pickKey(a)}/${pickKey(b)}`;
  const [outcome, setOutcome] = useState<{ key: string; value: Outcome }>({ key: "", value: { state: "none" } });
  const [focus, setFocus] = useState<number | null>(null);
  useEffect(() => setFocus(null), [key]);
  useEffect(() => {
    if (!ready || !compatible || !a || !b) return;
    let live = true;
    call("compare_laps", { a, b }).then(
      (answer) => live && setOutcome({ key, value: { state: "ready", result: readComparison(answer) } }),
      (failure) => live && setOutcome({ key, value: { state: "failed", text: errorText(failure) } }),
    );
    return () => {
      live = false;
    };
  }, [key, ready, compatible]);
  const current: Outcome = outcome.key === key ? outcome.value : { state: "none" };
  const setA = (pick: LapPick | null) => setPicks(([, pb]) => [pick, pb]);
  const setB = (pick: LapPick | null) => {
    partnerDone.current = true;
    setPicks(([pa]) => [pa, pick]);
  };
  const swap = () => {
    partnerDone.current = true;
    setPicks(([pa, pb]) => [pb, pa]);
  };
  let message: string | null = null;
  if (current.state === "failed") message = current.text === kIncompatible ? t(kIncompatible) : current.text;
  else if (ready && !compatible) message = t(kIncompatible);
  else if (current.state !== "ready") message = ready ? t("report.loading") : t("compare.pickBoth");
  const names = a && b ? compareNames(a, b, rows, t("compare.you"), (n) => t("report.lapOf", { n })) : (["", ""] as [string, string]);
  return (
    <div class="analysis-compare" data-tab-body="compare">
      <div class="analysis-toolbar">
        <LapPicker label="A" side="a" rows={rows} pick={a} onPick={setA} />
        <button type="button" data-action="swap" onClick={swap}>
          {t("compare.swap")}
        </button>
        <LapPicker label="B" side="b" rows={rows} pick={b} onPick={setB} />
      </div>
      {message !== null && (
        <p class="study-note" data-compare="message">
          {message}
        </p>
      )}
      {current.state === "ready" && a && b && (
        <CompareResult result={current.result} a={a} b={b} names={names} rows={[rowA ?? null, rowB ?? null]} focus={focus} setFocus={setFocus} />
      )}
    </div>
  );
}
