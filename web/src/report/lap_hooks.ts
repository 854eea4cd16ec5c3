// The lap hooks the report and the analysis page's evolution study share: the braking zones of
// a picked lap, and the best lap of each of a list of sessions as a labelled pick.
import { useEffect, useState } from "preact/hooks";

import { call } from "../host";
import type { Zone } from "../study/corners";
import { type LapPick, pickKey, zonesFor } from "../study/picks";
import { bestLapPick } from "./best_lap";
import type { StudyLap } from "./study_laps";

// The best lap of each session, in the given order; sessions without one, or whose laps could
// not be read, are dropped.
export async function bestLapsOf(sessions: readonly { sessionId: string; label: string }[]): Promise<StudyLap[]> {
  const picks = await Promise.all(
    sessions.map(({ sessionId, label }) =>
      call("list_laps", { sessionId }).then(
        (answer) => bestLapPick(sessionId, label, answer),
        () => null,
      ),
    ),
  );
  return picks.filter((pick): pick is StudyLap => pick !== null);
}

// The braking zones of a picked lap (lap ≥ 0), numbered from 1; none on failure.
export async function zonesOfLap(pick: LapPick | null): Promise<Zone[]> {
  if (!pick || pick.lap < 0) return [];
  return call("lap_analyses", { sessionId: pick.sessionId }).then(
    (answer) => zonesFor(pick, answer).filter((zone) => Number.isFinite(zone.startM)),
    () => [],
  );
}

// The zones of a pick, read again when the pick changes; an older answer is dropped.
export function useLapZones(pick: LapPick | null): Zone[] {
  const [zones, setZones] = useState<Zone[]>([]);
  const key = pickKey(pick);
  useEffect(() => {
    let live = true;
    setZones([]);
    zonesOfLap(pick).then((found) => live && setZones(found));
    return () => {
      live = false;
    };
  }, [key]);
  return zones;
}

// The best laps of the sessions, read again when the list changes.
export function useBestLaps(sessions: readonly { sessionId: string; label: string }[]): StudyLap[] | null {
  const [laps, setLaps] = useState<StudyLap[] | null>(null);
  const key = JSON.stringify(sessions.map((s) => [s.sessionId, s.label]));
  useEffect(() => {
    let live = true;
    setLaps(null);
    bestLapsOf(sessions).then((found) => live && setLaps(found));
    return () => {
      live = false;
    };
  }, [key]);
  return laps;
}
