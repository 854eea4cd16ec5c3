// Lap by lap: one chip per analysed lap; the chosen lap's chart (speed, throttle, brake and
// its braking zones), braking zones, tyres and brakes, engine, driving and aids.
import { useEffect, useState } from "preact/hooks";

import { ui } from "../../app/ui_store";
import { call } from "../../host";
import { t } from "../../i18n";
import { lapTimeText } from "../../viewer/time_text";
import { type BlockFormat, distanceText, fixed, kNoValue, pressureText, speedText, temperatureText } from "../format";
import type { LapAnalysis } from "../lap_analysis";
import { kChartHeight, kChartWidth, type LapChart, lapChart } from "../lap_chart";

const kWheelKeys = ["report.wheel.fl", "report.wheel.fr", "report.wheel.rl", "report.wheel.rr"] as const;

function useChart(sessionId: string, lap: LapAnalysis | undefined): LapChart | null {
  const [chart, setChart] = useState<LapChart | null>(null);
  useEffect(() => {
    setChart(null);
    if (!lap) return undefined;
    let live = true;
    call("lap_trace", { sessionId, lapId: lap.lapId, lap: lap.lap, timeMs: lap.timeMs }).then(
      (trace) => live && setChart(lapChart(trace, lap.lengthM, lap.braking)),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [sessionId, lap]);
  return chart;
}

function Chart({ chart }: { chart: LapChart }) {
  return (
    <figure class="report-chart" data-part="chart">
      <svg viewBox={`0 0 ${kChartWidth} ${kChartHeight}`} width={kChartWidth} height={kChartHeight} role="img" aria-label={t("report.chart")}>
        {chart.zones.map((z, i) => (
          <rect key={i} class="report-chart-zone" x={z.x} y={0} width={z.width} height={kChartHeight} />
        ))}
        <polyline class="report-chart-speed" points={chart.speed} />
        <polyline class="report-chart-throttle" points={chart.throttle} />
        <polyline class="report-chart-brake" points={chart.brake} />
      </svg>
      <figcaption class="report-legend">
        <span data-legend="speed">{t("report.legend.speed")}</span>
        <span data-legend="throttle">{t("report.legend.throttle")}</span>
        <span data-legend="brake">{t("report.legend.brake")}</span>
        <span data-legend="zone">{t("report.legend.zone")}</span>
      </figcaption>
    </figure>
  );
}

function BrakingTable({ f, lap }: { f: BlockFormat; lap: LapAnalysis }) {
  const s2 = (v: number | null) => fixed(f.lang, v, 2, " s");
  const gear = (v: number | null) => (v === null ? kNoValue : String(Math.round(v)));
  return (
    <section data-part="lap-braking">
      <h4>{t("report.brakingCount", { n: lap.braking.length })}</h4>
      {lap.braking.length === 0 ? (
        <p>{kNoValue}</p>
      ) : (
        <div class="report-scroll">
          <table>
            <thead>
              <tr>
                <th>#</th>
                <th>{t("report.brakePoint")}</th>
                <th>{t("report.entry")}</th>
                <th>{t("report.minSpeed")}</th>
                <th>{t("report.peak")}</th>
                <th>{t("report.duration")}</th>
                <th>{t("report.trail")}</th>
                <th>{t("report.coast")}</th>
                <th>{t("report.fullThrottle")}</th>
                <th>{t("report.gear")}</th>
                <th />
              </tr>
            </thead>
            <tbody>
              {lap.braking.map((z, i) => (
                <tr key={i} data-braking={i + 1}>
                  <td>{i + 1}</td>
                  <td>{distanceText(f.lang, z.startM)}</td>
                  <td>{speedText(f, z.entrySpeed)}</td>
                  <td>{speedText(f, z.minSpeed)}</td>
                  <td>
                    {fixed(f.lang, z.peakBrake, 0, " %")} <small>{s2(z.timeToPeakS)}</small>
                  </td>
                  <td>{s2(z.durationS)}</td>
                  <td>{s2(z.trailS)}</td>
                  <td>{s2(z.coastS)}</td>
                  <td>{distanceText(f.lang, z.fullThrottleM)}</td>
                  <td>
                    {gear(z.gearEntry)} → {gear(z.gearMin)}
                  </td>
                  <td>
                    {z.lockup && <span class="report-badge">{t("report.lockupBadge")}</span>}
                    {z.abs && <span class="report-badge">{t("report.absBadge")}</span>}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </section>
  );
}

function WheelsTable({ f, lap }: { f: BlockFormat; lap: LapAnalysis }) {
  if (!lap.wheels) return null;
  const wear = (w: NonNullable<LapAnalysis["wheels"]>[number]) => {
    if (w.wearEnd === null) return kNoValue;
    const gained = w.wearStart !== null ? ` (+${fixed(f.lang, w.wearEnd - w.wearStart, 1, " %")})` : "";
    return `${fixed(f.lang, w.wearEnd, 1, " %")}${gained}`;
  };
  return (
    <section data-part="lap-wheels">
      <h4>{t("report.tyres")}</h4>
      <table>
        <thead>
          <tr>
            <th />
            <th>{t("report.tempAvg")}</th>
            <th>{t("report.tempMax")}</th>
            <th>{t("report.pressure")}</th>
            <th>{t("report.wear")}</th>
            <th>{t("report.brakeTemp")}</th>
          </tr>
        </thead>
        <tbody>
          {lap.wheels.map((w, i) => (
            <tr key={i}>
              <th>{t(kWheelKeys[i] ?? "")}</th>
              <td>{temperatureText(f, w.tempAvg)}</td>
              <td>{temperatureText(f, w.tempMax)}</td>
              <td>{pressureText(f, w.pressureAvg)}</td>
              <td>{wear(w)}</td>
              <td>{temperatureText(f, w.brakeTempMax)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </section>
  );
}

function Facts({ title, part, rows }: { title: string; part: string; rows: [string, string][] }) {
  return (
    <section class="report-facts" data-part={part}>
      <h4>{title}</h4>
      <dl>
        {rows.map(([name, value]) => (
          <div key={name}>
            <dt>{name}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
    </section>
  );
}

function LapDetails({ f, lap }: { f: BlockFormat; lap: LapAnalysis }) {
  const count = (v: number | null) => (v === null ? kNoValue : String(Math.round(v)));
  const g = (v: number | null) => fixed(f.lang, v, 2, " G");
  const steering = lap.dynamics.maxSteeringDeg !== null ? fixed(f.lang, lap.dynamics.maxSteeringDeg, 0, "°") : fixed(f.lang, lap.dynamics.maxSteeringPct, 0, " %");
  return (
    <div class="report-facts-row">
      <Facts
        title={t("report.engine")}
        part="engine"
        rows={[
          [t("report.maxRpm"), fixed(f.lang, lap.engine.maxRpm, 0)],
          [t("report.limiter"), fixed(f.lang, lap.engine.limiterPct, 1, " %")],
          [t("report.water"), temperatureText(f, lap.engine.waterMax)],
          [t("report.oil"), temperatureText(f, lap.engine.oilMax)],
        ]}
      />
      <Facts
        title={t("report.driving")}
        part="driving"
        rows={[
          [t("report.fullThrottlePct"), fixed(f.lang, lap.fullThrottlePct, 0, " %")],
          [t("report.coastingPct"), fixed(f.lang, lap.coastingPct, 1, " %")],
          [t("report.maxLatG"), g(lap.dynamics.maxLateralG)],
          [t("report.maxBrakeG"), g(lap.dynamics.maxBrakingG)],
          [t("report.maxSteering"), steering],
        ]}
      />
      <Facts
        title={t("report.aids")}
        part="aids"
        rows={[
          [t("report.lockups"), count(lap.aids.lockups)],
          [t("report.wheelspins"), count(lap.aids.wheelspins)],
          [t("report.absS"), fixed(f.lang, lap.aids.absS, 1, " s")],
          [t("report.tcS"), fixed(f.lang, lap.aids.tcS, 1, " s")],
          [t("report.offTracks"), count(lap.aids.offTracks)],
          [t("report.fuelUsed"), fixed(f.lang, lap.fuelUsed, 2, ` ${f.fuelUnit}`)],
        ]}
      />
    </div>
  );
}

export function LapByLap({ f, sessionId, analyses }: { f: BlockFormat; sessionId: string; analyses: readonly LapAnalysis[] }) {
  const [chosen, setChosen] = useState(0);
  const lap = analyses[Math.min(chosen, analyses.length - 1)];
  const chart = useChart(sessionId, lap);
  if (!lap)
    return (
      <p class="report-status" data-view="laps" data-state="no-traces">
        {t("report.noTraces")}
      </p>
    );
  const see = () => {
    const pick = { sessionId, lapId: lap.lapId, lap: lap.lap, timeMs: lap.timeMs };
    ui.openAnalysis({ tab: "lap", lap: pick, compare: null, sessionId: null });
  };
  return (
    <div class="report-laps" data-view="laps">
      <div class="report-chips">
        {analyses.map((entry, i) => (
          <button type="button" key={i} data-chip={entry.lap} aria-pressed={entry === lap} data-invalid={!entry.valid || undefined} onClick={() => setChosen(i)}>
            {entry.lap} · {lapTimeText(entry.timeMs)}
            {!entry.valid && ` (${t("report.invalid")})`}
          </button>
        ))}
        <button type="button" data-action="see-on-track" onClick={see}>
          {t("analysis.viewLap")}
        </button>
      </div>
      {chart && <Chart chart={chart} />}
      <BrakingTable f={f} lap={lap} />
      <WheelsTable f={f} lap={lap} />
      <LapDetails f={f} lap={lap} />
      <p class="report-hint">{t("report.channels", { n: lap.channels })}</p>
    </div>
  );
}
