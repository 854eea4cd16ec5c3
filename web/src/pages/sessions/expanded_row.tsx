// An opened session: its form, named references, laps, race history, setups and the session
// analysis. The panels and the analysis are chunks of their own, fetched when a row first opens.
import { lazyModule } from "../../app/lazy_module";
import { engineCommand, telemetry } from "../../host";
import { carDisplayName, currentLanguage, t, trackDisplayName } from "../../i18n";
import { exportLaps } from "./actions";
import type { CatalogRow, LapView, LiveContext, SessionRow } from "./answers";
import { sameKnownContext } from "./compare";
import { startTimeText } from "./format";
import { LapTable } from "./lap_table";
import type { ReferenceMark } from "./laps";
import { useLiveSessionId, useLiveTrackId, useTelemetryPart } from "./live";
import { MetadataForm } from "./metadata_form";
import { SetupByLap } from "./setup_by_lap";

const panels = lazyModule(() => import("./panels"));
const analysis = lazyModule(() => import("../../report/view/block"));

export interface ExpandedRowProps {
  row: SessionRow;
  laps: readonly LapView[];
  catalog: readonly CatalogRow[];
  live: LiveContext | null;
  following: boolean;
  onSaved: () => void;
}

function referenceMark(): ReferenceMark | null {
  const reference = telemetry.session?.reference;
  return reference ? { lapId: reference.lapId, lap: reference.lap, timeMs: reference.timeMs } : null;
}

const sameMark = (a: ReferenceMark | null, b: ReferenceMark | null) => a === b || (a !== null && b !== null && a.lapId === b.lapId && a.lap === b.lap && a.timeMs === b.timeMs);

export const useReferenceMark = () => useTelemetryPart("session", referenceMark, sameMark);

// The title of the session analysis: car · track · start time.
export function analysisTitle(row: SessionRow): string {
  const lang = currentLanguage();
  return [carDisplayName(row.carName, lang), trackDisplayName(row.trackName, lang), startTimeText(row.startedMs, lang)].join(" · ");
}

export function ExpandedRow({ row, laps, catalog, live, following, onSaved }: ExpandedRowProps) {
  const liveSessionId = useLiveSessionId();
  const liveTrackId = useLiveTrackId();
  const current = useReferenceMark();
  const anyTrace = laps.some((lap) => lap.hasTrace);
  const offerReference = liveTrackId !== null && liveTrackId !== "" && row.id !== liveSessionId && live !== null && sameKnownContext(row, live);
  const setStored = (lap: LapView) =>
    engineCommand({ type: "setStoredReference", sessionId: row.id, lapId: lap.lapId, lap: lap.number, timeMs: Number.isFinite(lap.timeMs) ? lap.timeMs : 0 });
  const loadedPanels = panels();
  const Analysis = anyTrace ? analysis()?.SessionAnalysis : undefined;
  return (
    <div class="sessions-expanded" data-expanded={row.id}>
      {!following && <MetadataForm key={row.id} row={row} catalog={catalog} onSaved={onSaved} />}
      <div data-slot="references">{loadedPanels && <loadedPanels.ReferencesPanel key={row.id} row={row} laps={laps} live={live} onChanged={onSaved} />}</div>
      {anyTrace && (
        <p class="sessions-export-all">
          <button type="button" data-action="all-csv" onClick={() => exportLaps(row.id, "csv")}>
            {t("export.allCsv")}
          </button>
          <span class="sessions-hint">{t("export.hint")}</span>
        </p>
      )}
      <LapTable sessionId={row.id} laps={laps} fuelUnit={row.fuelUnit} reference={offerReference ? { current, use: setStored } : undefined} />
      <div data-slot="race-history">{loadedPanels && <loadedPanels.RaceHistoryPanel key={row.id} sessionId={row.id} />}</div>
      <SetupByLap laps={laps} />
      {anyTrace && (
        <div data-slot="session-analysis" data-title={analysisTitle(row)}>
          {Analysis && <Analysis key={row.id} sessionId={row.id} title={analysisTitle(row)} context={{ fuelUnit: row.fuelUnit, driver: row.driver }} />}
        </div>
      )}
    </div>
  );
}
