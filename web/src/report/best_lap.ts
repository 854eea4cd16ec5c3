// The best lap of a session as the lap hooks offer it to the study panel.
import { isRecord } from "../host/types";
import type { StudyLap } from "./study_laps";

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

// The fastest valid lap with a trace of a `list_laps` answer as a labelled pick; null when the
// session has none.
export function bestLapPick(sessionId: string, label: string, answer: unknown): StudyLap | null {
  if (!Array.isArray(answer)) return null;
  let best: StudyLap | null = null;
  for (const entry of answer.slice(0, 5_000)) {
    if (!isRecord(entry) || entry.valid !== true || entry.hasTrace !== true || !finite(entry.number) || !finite(entry.timeMs) || entry.timeMs <= 0) continue;
    if (best && entry.timeMs >= best.timeMs) continue;
    const lapId = typeof entry.lapId === "string" && entry.lapId !== "" ? entry.lapId : null;
    best = { sessionId, lapId, lap: entry.number, timeMs: entry.timeMs, label };
  }
  return best;
}
