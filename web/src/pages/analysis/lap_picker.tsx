// The lap picker of the lap and comparison tabs: a session, then one of its laps with a trace.
// A pick of lap −1 becomes the session's best lap once its laps are read.
import { useEffect, useState } from "preact/hooks";

import { call } from "../../host";
import { currentLanguage, t } from "../../i18n";
import type { LapPick } from "../../study/picks";
import { lapTimeText } from "../../viewer/time_text";
import { type LapView, readLaps } from "../sessions/answers";
import { bestLapIndex } from "../sessions/laps";
import { pickerLabel, type SessionRow } from "./rows";

export interface LapPickerProps {
  label: string;
  rows: readonly SessionRow[];
  pick: LapPick | null;
  onPick: (pick: LapPick | null) => void;
  side?: "a" | "b";
}

// An entry is identified by its lap id, or by number and time without one.
const lapKey = (lap: Pick<LapView, "lapId" | "number" | "timeMs">) => (lap.lapId !== "" ? lap.lapId : `${lap.number}|${lap.timeMs}`);

const pickOf = (sessionId: string, lap: LapView): LapPick => ({
  sessionId,
  lapId: lap.lapId !== "" ? lap.lapId : null,
  lap: lap.number,
  timeMs: Number.isFinite(lap.timeMs) ? lap.timeMs : 0,
});

function useTraceLaps(sessionId: string | null): LapView[] | null {
  const [laps, setLaps] = useState<LapView[] | null>(null);
  useEffect(() => {
    let live = true;
    setLaps(null);
    if (sessionId === null) return;
    call("list_laps", { sessionId }).then(
      (answer) => live && setLaps(readLaps(answer).filter((lap) => lap.hasTrace)),
      () => live && setLaps([]),
    );
    return () => {
      live = false;
    };
  }, [sessionId]);
  return laps;
}

function lapText(lap: LapView, best: boolean): string {
  let text = `${t("report.lapOf", { n: lap.number })} · ${lapTimeText(lap.timeMs)}`;
  if (best) text += " ★";
  if (lap.drift) text += ` (${t("lap.reason.drift")})`;
  else if (!lap.valid) text += ` (${t("report.invalid")})`;
  if (lap.rewinds > 0) text += ` · ${t("lap.rewinds", { n: lap.rewinds })}`;
  return text;
}

export function LapPicker({ label, rows, pick, onPick, side }: LapPickerProps) {
  const lang = currentLanguage();
  const you = t("compare.you");
  const sessionId = pick?.sessionId ?? null;
  const laps = useTraceLaps(sessionId);
  const bestIndex = laps ? bestLapIndex(laps) : -1;
  useEffect(() => {
    if (!pick || pick.lap >= 0 || !laps || laps.length === 0) return;
    const chosen = laps[bestIndex] ?? laps[0];
    if (chosen) onPick(pickOf(pick.sessionId, chosen));
  }, [laps, pick?.sessionId, pick?.lap]);
  const current =
    pick && laps ? laps.find((lap) => (pick.lapId !== null ? lap.lapId === pick.lapId : lap.number === pick.lap && Math.abs(lap.timeMs - pick.timeMs) < 0.5)) : undefined;
  const known = rows.some((row) => row.id === sessionId);
  return (
    <div class="analysis-picker" data-picker={side ?? "lap"}>
      <label>
        <span>{label}</span>
        <select
          data-choice="session"
          value={known ? (sessionId ?? "") : ""}
          onChange={(event) => {
            const id = event.currentTarget.value;
            onPick(id === "" ? null : { sessionId: id, lapId: null, lap: -1, timeMs: 0 });
          }}
        >
          <option value="">{t("compare.pickSession")}</option>
          {rows.map((row) => (
            <option key={row.id} value={row.id}>
              {pickerLabel(row, you, lang)}
            </option>
          ))}
        </select>
      </label>
      <select
        data-choice="lap"
        disabled={!laps || laps.length === 0}
        value={current ? lapKey(current) : ""}
        onChange={(event) => {
          const chosen = laps?.find((lap) => lapKey(lap) === event.currentTarget.value);
          if (chosen && sessionId !== null) onPick(pickOf(sessionId, chosen));
        }}
      >
        {!laps || laps.length === 0 ? (
          <option value="">{sessionId !== null && laps ? t("compare.noDetail") : "—"}</option>
        ) : (
          laps.map((lap, at) => (
            <option key={lapKey(lap)} value={lapKey(lap)}>
              {lapText(lap, at === bestIndex)}
            </option>
          ))
        )}
      </select>
    </div>
  );
}
