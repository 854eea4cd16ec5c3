// The comparison chart: a fixed 900 × 300 drawing stretched to its box, with the speeds, the
// pedals and the time difference along lap A, the zones shaded and the study's play head.
import { headFraction, headSeek } from "../../study/head_state";
import { t } from "../../i18n";
import { currentLanguage } from "../../i18n";
import { fixed, speedText } from "../../report/format";
import { settings } from "../../settings/current";
import type { ComparePoint, CompareZone } from "./compare_answer";
import { compareLength, compareSeek, compareX, kCompareHeight, kCompareWidth } from "./compare_result";

type Band = readonly [number, number];
const kSpeed: Band = [4, 134];
const kThrottle: Band = [142, 176];
const kBrake: Band = [182, 216];
const kDelta: Band = [222, 292];
const kZero = 257;
const kZoneShadeM = 60;

// y inside a band for a value of lo..hi, clamped.
function bandY(band: Band, value: number, lo: number, hi: number): number {
  const share = Math.min(1, Math.max(0, (value - lo) / (hi - lo)));
  return band[1] - share * (band[1] - band[0]);
}

// Path data of one series; a missing value breaks the line.
function pathOf(points: readonly ComparePoint[], length: number, value: (p: ComparePoint) => number | null, y: (v: number) => number): string {
  let d = "";
  let open = false;
  for (const p of points) {
    const v = value(p);
    if (p.m === null || v === null) {
      open = false;
      continue;
    }
    d += `${open ? "L" : "M"}${compareX(p.m, length).toFixed(1)} ${y(v).toFixed(1)}`;
    open = true;
  }
  return d;
}

export interface CompareChartProps {
  points: readonly ComparePoint[];
  zones: readonly CompareZone[];
  lengthA: number | null;
  names: readonly [string, string];
  colors: readonly [string, string];
}

export function chartScales(points: readonly ComparePoint[]) {
  let speed = 0;
  let delta = 0;
  for (const p of points) {
    for (const s of p.speed) if (s !== null && s > speed) speed = s;
    if (p.deltaMs !== null && Math.abs(p.deltaMs) > delta) delta = Math.abs(p.deltaMs);
  }
  return { speedHi: Math.max(1, 1.05 * speed), deltaRange: Math.max(100, delta) };
}

export function CompareChart({ points, zones, lengthA, names, colors }: CompareChartProps) {
  const length = compareLength(lengthA, points);
  const { speedHi, deltaRange } = chartScales(points);
  const lang = currentLanguage();
  const head = headFraction.value;
  const series = (side: 0 | 1) => [
    pathOf(
      points,
      length,
      (p) => p.speed[side],
      (v) => bandY(kSpeed, v, 0, speedHi),
    ),
    pathOf(
      points,
      length,
      (p) => p.throttle[side],
      (v) => bandY(kThrottle, v, 0, 100),
    ),
    pathOf(
      points,
      length,
      (p) => p.brake[side],
      (v) => bandY(kBrake, v, 0, 100),
    ),
  ];
  const deltaPath = pathOf(
    points,
    length,
    (p) => p.deltaMs,
    (v) => bandY(kDelta, v, -deltaRange, deltaRange),
  );
  const unit = speedText({ lang, units: settings.state.value.units, fuelUnit: "" }, 0).replace(/^[^ ]+ /, "");
  return (
    <figure class="analysis-chart" data-part="compare-chart">
      {/* biome-ignore lint/a11y/useKeyWithClickEvents: the study's player bar seeks the same head by keyboard */}
      <svg
        viewBox={`0 0 ${kCompareWidth} ${kCompareHeight}`}
        preserveAspectRatio="none"
        role="img"
        aria-label={t("compare.chart")}
        onClick={(event) => {
          const box = (event.currentTarget as SVGSVGElement).getBoundingClientRect();
          const fraction = compareSeek(event.clientX - box.left, box.width);
          if (fraction !== null) headSeek.value?.(fraction);
        }}
      >
        {zones.map((z) => {
          const x0 = compareX(z.startM, length);
          const x1 = compareX(z.startM + kZoneShadeM, length);
          return <rect key={z.zone} class="analysis-chart-zone" x={x0} y={kSpeed[0]} width={Math.max(0, x1 - x0)} height={kBrake[1] - kSpeed[0]} />;
        })}
        <line class="analysis-chart-zero" x1={4} x2={896} y1={kZero} y2={kZero} />
        {([1, 0] as const).map((side) =>
          series(side).map((d, at) => <path key={`${side}-${at}`} d={d} fill="none" stroke={colors[side]} stroke-width={1.5} vector-effect="non-scaling-stroke" />),
        )}
        <path d={deltaPath} fill="none" stroke="currentColor" stroke-width={1.5} vector-effect="non-scaling-stroke" data-series="delta" />
        {head !== null && Number.isFinite(head) && (
          <line
            class="analysis-chart-head"
            x1={compareX(head * length, length)}
            x2={compareX(head * length, length)}
            y1={0}
            y2={kCompareHeight}
            vector-effect="non-scaling-stroke"
          />
        )}
      </svg>
      <figcaption class="analysis-hint">
        <span style={{ color: colors[0] }}>{names[0]}</span> · <span style={{ color: colors[1] }}>{names[1]}</span> · {t("compare.chartRows", { unit })} ·{" "}
        {t("compare.chartScale", { a: names[0], ms: fixed(lang, deltaRange / 1000, 2, " s") })}
      </figcaption>
    </figure>
  );
}
