// "Session report": a chosen session's analysis block, a chunk of its own.
import { ui } from "../../app/ui_store";
import { lazyModule } from "../../app/lazy_module";
import { currentLanguage, t } from "../../i18n";
import { carDisplayName, trackDisplayName } from "../../i18n/names";
import { mediumDateTime, rowName, type SessionRow } from "./rows";

const block = lazyModule(() => import("../../report/view/block"));

export function ReportTab({ rows }: { rows: readonly SessionRow[] }) {
  const lang = currentLanguage();
  const wanted = ui.analysis.value.sessionId;
  const row = rows.find((r) => r.id === wanted) ?? rows[0];
  if (!row) return null;
  const Block = block()?.SessionAnalysis;
  const name = (r: SessionRow) =>
    [rowName(r, t("compare.you")), trackDisplayName(r.trackName, lang), carDisplayName(r.carName, lang), mediumDateTime(r.startedMs, lang)].join(" · ");
  const title = [carDisplayName(row.carName, lang), trackDisplayName(row.trackName, lang), mediumDateTime(row.startedMs, lang)].join(" · ");
  return (
    <div class="analysis-report" data-tab-body="report">
      <label class="analysis-field">
        <span>{t("analysis.session")}</span>
        <select
          data-choice="report-session"
          value={row.id}
          onChange={(event) => {
            ui.analysis.value = { ...ui.analysis.value, sessionId: event.currentTarget.value };
          }}
        >
          {rows.map((r) => (
            <option key={r.id} value={r.id}>
              {name(r)}
            </option>
          ))}
        </select>
      </label>
      <h3 class="analysis-report-title">{title}</h3>
      {Block ? <Block key={row.id} sessionId={row.id} title={title} context={{ fuelUnit: row.fuelUnit, driver: row.driver }} /> : <p class="study-note">{t("track.loading")}</p>}
    </div>
  );
}
