// "One lap": a stored lap in the lap study view, its pick kept in the analysis field `lap`.
import { useEffect, useState } from "preact/hooks";

import { ui } from "../../app/ui_store";
import { isRecord } from "../../host/types";
import { t } from "../../i18n";
import { zonesOfLap } from "../../report/lap_hooks";
import type { Zone } from "../../study/corners";
import { type LapPick, pickKey, readPick } from "../../study/picks";
import { StudyView } from "../../study/view/study_view";
import { LapPicker } from "./lap_picker";
import { firstOwn, rowName, type SessionRow } from "./rows";

// The focus's fraction when it names the pick's lap (same session, and the same lap id, or the
// same number and time).
export function focusFraction(focus: unknown, pick: LapPick): number | undefined {
  const at = readPick(focus);
  if (!at || !isRecord(focus) || typeof focus.fraction !== "number" || !Number.isFinite(focus.fraction)) return undefined;
  if (at.sessionId !== pick.sessionId) return undefined;
  const same = pick.lapId !== null && at.lapId !== null ? at.lapId === pick.lapId : at.lap === pick.lap && Math.abs(at.timeMs - pick.timeMs) < 0.5;
  return same ? Math.min(1, Math.max(0, focus.fraction)) : undefined;
}

// The zones of a chosen lap, null until its analyses have answered (or failed: then none), so
// that the study starts with its corners.
function useZonesFirst(pick: LapPick | null): Zone[] | null {
  const [zones, setZones] = useState<{ key: string; zones: Zone[] } | null>(null);
  const key = pickKey(pick);
  useEffect(() => {
    let live = true;
    zonesOfLap(pick).then((found) => live && setZones({ key, zones: found }));
    return () => {
      live = false;
    };
  }, [key]);
  return zones && zones.key === key ? zones.zones : null;
}

export function LapTab({ rows }: { rows: readonly SessionRow[] }) {
  const view = ui.analysis.value;
  const stored = readPick(view.lap);
  const own = firstOwn(rows);
  const pick = stored ?? (own ? { sessionId: own.id, lapId: null, lap: -1, timeMs: 0 } : null);
  const chosen = pick && pick.lap >= 0 ? pick : null;
  const zones = useZonesFirst(chosen);
  const setPick = (next: LapPick | null) => {
    ui.analysis.value = { ...ui.analysis.value, lap: next };
  };
  const fraction = chosen ? focusFraction(view.focus, chosen) : undefined;
  const row = chosen ? rows.find((r) => r.id === chosen.sessionId) : undefined;
  return (
    <div class="analysis-lap" data-tab-body="lap">
      <div class="analysis-toolbar">
        <LapPicker label={t("analysis.lap")} rows={rows} pick={pick} onPick={setPick} />
        <button type="button" data-action="compare-with" disabled={!chosen} onClick={() => chosen && ui.openAnalysis({ tab: "compare", compare: { a: chosen, b: null } })}>
          {t("analysis.compareWith")}
        </button>
      </div>
      {chosen && zones === null && <p class="study-note">{t("track.loading")}</p>}
      {chosen && zones !== null ? (
        <StudyView
          key={pickKey(chosen)}
          a={chosen}
          b={null}
          names={[`${rowName(row, t("compare.you"))} · ${t("report.lapOf", { n: chosen.lap })}`, ""]}
          rows={[row ? { carName: row.carName, trackName: row.trackName, lap: chosen.lap, timeMs: chosen.timeMs } : null, null]}
          zones={zones}
          {...(fraction === undefined ? {} : { initialFraction: fraction })}
        />
      ) : (
        !chosen && <p class="study-note">{t("analysis.pickLap")}</p>
      )}
    </div>
  );
}
