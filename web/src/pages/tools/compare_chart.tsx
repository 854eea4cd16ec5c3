// The A/B tab's lap-time chart: both sides' eligible laps in a fixed 600 × 210 drawing (A a
// solid line, B dashed, each lap a dot titled with its side, number and time), and the fold
// listing the same laps row by row.
import { t } from "../../i18n";
import { kChartHeight, kChartWidth, type LapChart, lapChart } from "../../setups/compare";
import { type ComparedLap, lapRows } from "../../setups/comparison";
import { kDash, lapTimeText } from "../../viewer/time_text";

const lapNumber = (lap: ComparedLap | { number: number }) => (Number.isFinite(lap.number) ? String(lap.number) : kDash);
const pointsOf = (points: LapChart["a"]) => points.map((point) => `${point.x},${point.y}`).join(" ");

function Side({ side, points, dashed }: { side: "A" | "B"; points: LapChart["a"]; dashed: boolean }) {
  return (
    <g class={`compare-side compare-side-${side.toLowerCase()}`} data-side={side}>
      {points.length > 1 && <polyline points={pointsOf(points)} fill="none" stroke="currentColor" stroke-width="1.5" stroke-dasharray={dashed ? "6 3" : undefined} />}
      {points.map((point, at) => (
        <circle key={String(at)} cx={point.x} cy={point.y} r="3" fill="currentColor" data-dot={side}>
          <title>{`${side} · ${lapNumber(point)} · ${lapTimeText(point.timeMs)}`}</title>
        </circle>
      ))}
    </g>
  );
}

export function CompareChart({ a, b }: { a: readonly ComparedLap[]; b: readonly ComparedLap[] }) {
  const chart = lapChart(a, b);
  // Its scale needs one lap time at least.
  if (chart === null) return null;
  return (
    <section class="tools-card compare-chart" data-compare="chart">
      <h4>{t("setupCompare.chart")}</h4>
      <p class="tools-hint">{t("setupCompare.chartHint")}</p>
      <svg viewBox={`0 0 ${kChartWidth} ${kChartHeight}`} width={kChartWidth} height={kChartHeight} role="img" aria-label={t("setupCompare.chart")}>
        {[25, 100, 175].map((y) => (
          <line key={String(y)} class="compare-grid" x1="35" x2="565" y1={y} y2={y} />
        ))}
        <text class="compare-scale" x="35" y="20">
          {lapTimeText(chart.hi)}
        </text>
        <text class="compare-scale" x="35" y="192">
          {lapTimeText(chart.lo)}
        </text>
        <Side side="A" points={chart.a} dashed={false} />
        <Side side="B" points={chart.b} dashed={true} />
      </svg>
      <p class="tools-hint">{t("setupCompare.legend")}</p>
      <details data-compare="lap-fold">
        <summary>{t("setupCompare.lapTimes")}</summary>
        <table class="tools-table">
          <thead>
            <tr>
              <th>{t("setupCompare.lapA")}</th>
              <th>A</th>
              <th>{t("setupCompare.lapB")}</th>
              <th>B</th>
            </tr>
          </thead>
          <tbody>
            {lapRows(a, b).map((row, at) => (
              <tr key={String(at)}>
                <td>{row.a ? lapNumber(row.a) : kDash}</td>
                <td>{row.a ? lapTimeText(row.a.timeMs) : kDash}</td>
                <td>{row.b ? lapNumber(row.b) : kDash}</td>
                <td>{row.b ? lapTimeText(row.b.timeMs) : kDash}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </details>
    </section>
  );
}
