// A lap comparison's result: context, tiles, the length warning, the track view with corner
// notes, the chart, where the time is won and the zones table.
import { useRef } from "preact/hooks";

import { currentLanguage, t } from "../../i18n";
import { fixed, speedText } from "../../report/format";
import { settings } from "../../settings/current";
import { driverColor } from "../../settings/helpers";
import { type LapPick, pickKey } from "../../study/picks";
import { StudyView } from "../../study/view/study_view";
import { lapTimeText } from "../../viewer/time_text";
import type { CompareZone, LapComparison } from "./compare_answer";
import { CompareChart } from "./compare_chart";
import { difference, lengthWarning, notable, wonZones, zoneFaster, zoneShare } from "./compare_result";
import { ContextPanel } from "./context_panel";
import { lossReasons, reasonLines } from "./loss_reasons";
import type { SessionRow } from "./rows";

export interface CompareResultProps {
  result: LapComparison;
  a: LapPick;
  b: LapPick;
  names: readonly [string, string];
  rows: readonly [SessionRow | null, SessionRow | null];
  focus: number | null;
  setFocus: (zone: number | null) => void;
}

const msSeconds = (lang: ReturnType<typeof currentLanguage>, ms: number, decimals: number) => fixed(lang, ms / 1000, decimals, " s");

export function CompareResult({ result, a, b, names, rows, focus, setFocus }: CompareResultProps) {
  const lang = currentLanguage();
  const units = settings.state.value.units;
  const colors = [driverColor(settings.state.value.driverColors, 0), driverColor(settings.state.value.driverColors, 1)] as const;
  const track = useRef<HTMLDivElement>(null);
  const timeA = result.timeMs[0] ?? a.timeMs;
  const timeB = result.timeMs[1] ?? b.timeMs;
  const diff = difference(timeA, timeB);
  const text = (key: string, values?: Record<string, string>) => t(key, values);
  const linesOf = (z: CompareZone) => reasonLines(lossReasons(z, lang, units), names[zoneFaster(z)], text);
  const byZone = new Map(result.zones.map((z) => [z.zone, z]));
  const cornerNote = (zone: number) => {
    const z = byZone.get(zone);
    if (!z || !notable(z)) return null;
    return (
      <ul class="analysis-note">
        {linesOf(z).map((line) => (
          <li key={line}>{line}</li>
        ))}
      </ul>
    );
  };
  const won = wonZones(result.zones);
  const pair = (v: [number | null, number | null], show: (x: number) => string) => `${v[0] === null ? "—" : show(v[0])} / ${v[1] === null ? "—" : show(v[1])}`;
  const metres = (m: number) => fixed(lang, m, 0, " m");
  const percent = (p: number) => fixed(lang, p, 0, " %");
  const speed = (kmh: number) => speedText({ lang, units, fuelUnit: "" }, kmh / 3.6);
  const card = (pick: LapPick, row: SessionRow | null) => (row ? { carName: row.carName, trackName: row.trackName, lap: pick.lap, timeMs: pick.timeMs } : null);
  return (
    <div class="analysis-compare-result" data-part="compare-result">
      {result.contexts.length === 2 ? (
        <ContextPanel contexts={result.contexts} names={names} />
      ) : (
        <p class="study-note study-warning" data-context="unavailable">
          {t("compare.context.unavailable")}
        </p>
      )}
      <div class="analysis-tiles">
        <div class="analysis-tile" data-tile="a" style={{ borderColor: colors[0] }}>
          <span>{names[0]}</span>
          <strong>{lapTimeText(timeA)}</strong>
        </div>
        <div class="analysis-tile" data-tile="b" style={{ borderColor: colors[1] }}>
          <span>{names[1]}</span>
          <strong>{lapTimeText(timeB)}</strong>
        </div>
        <div class="analysis-tile" data-tile="difference">
          <span>{t("compare.difference")}</span>
          <strong data-value="difference">{Number.isFinite(diff.ms) ? `${(diff.ms / 1000).toFixed(3)} s` : "—"}</strong>
          <small>{diff.faster === null ? t("compare.equal") : t("compare.faster", { lap: names[diff.faster] })}</small>
        </div>
      </div>
      {lengthWarning(result.lengthDiffPct) && (
        <p class="study-note study-warning" data-compare="length">
          {t("compare.lengthDiff", { pct: fixed(lang, Math.abs(result.lengthDiffPct ?? 0), 1) })}
        </p>
      )}
      <div ref={track} class="analysis-track" data-part="track-view">
        <h4>{t("track.title")}</h4>
        <StudyView
          key={`${pickKey(a)}/${pickKey(b)}`}
          a={a}
          b={b}
          names={names}
          rows={[card(a, rows[0]), card(b, rows[1])]}
          zones={result.zones.map((z) => ({ zone: z.zone, startM: z.startM }))}
          cornerNote={cornerNote}
          focusZone={focus}
          onFocusZone={setFocus}
        />
      </div>
      <CompareChart points={result.points} zones={result.zones} lengthA={result.lengthM[0]} names={names} colors={colors} />
      {result.zones.length > 0 && (
        <section class="analysis-won" data-part="won">
          <h4>{t("compare.zones")}</h4>
          <ul>
            {won.map((z) => {
              const faster = zoneFaster(z);
              return (
                <li key={z.zone} data-zone={z.zone}>
                  <button
                    type="button"
                    onClick={() => {
                      setFocus(z.zone);
                      track.current?.scrollIntoView?.({ behavior: "smooth", block: "start" });
                    }}
                  >
                    <span style={{ color: colors[faster] }}>
                      {t("compare.zoneLine", { name: names[faster], s: msSeconds(lang, Math.abs(z.deltaMs), 2), zone: z.zone, at: metres(z.startM) })}
                    </span>
                    <span class="analysis-badge">{percent(zoneShare(z, result.zones))}</span>
                  </button>
                  <ul class="analysis-note">
                    {linesOf(z).map((line) => (
                      <li key={line}>{line}</li>
                    ))}
                  </ul>
                </li>
              );
            })}
          </ul>
        </section>
      )}
      {result.zones.length > 0 && (
        <table class="analysis-table" data-part="zones-table">
          <thead>
            <tr>
              <th>{t("report.legend.zone")}</th>
              <th>{t("report.brakePoint")}</th>
              <th>{t("report.peak")}</th>
              <th>{t("compare.minSpeed")}</th>
              <th>{t("report.fullThrottle")}</th>
              <th>{t("cornerProgress.sectionMs")}</th>
              <th>Δ</th>
            </tr>
          </thead>
          <tbody>
            {result.zones.map((z) => (
              <tr key={z.zone} data-zone={z.zone} class={focus === z.zone ? "analysis-row-focus" : undefined} onClick={() => setFocus(z.zone)}>
                <td>{z.zone}</td>
                <td>{pair([z.a.startM, z.b.startM], metres)}</td>
                <td>{pair([z.a.peakBrake, z.b.peakBrake], percent)}</td>
                <td>{pair([z.a.minKmh, z.b.minKmh], speed)}</td>
                <td>{pair([z.a.fullThrottleM, z.b.fullThrottleM], metres)}</td>
                <td>{pair(z.sectionMs, (ms) => msSeconds(lang, ms, 2))}</td>
                <td style={{ color: z.deltaMs > 0 ? colors[1] : z.deltaMs < 0 ? colors[0] : undefined }}>{msSeconds(lang, Math.abs(z.deltaMs), 2)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {result.zones.length > 0 && <p class="analysis-hint">{t("compare.tableHint", { a: names[0], b: names[1] })}</p>}
    </div>
  );
}
