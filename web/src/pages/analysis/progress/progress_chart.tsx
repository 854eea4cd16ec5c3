// The progress chart: one metric per session on a fixed 600 × 220 drawing.
import { t } from "../../../i18n";
import { kProgressGrid, kProgressHeight, kProgressWidth, type ProgressInput, progressPoints } from "../progress_chart";

export function ProgressChart({
  inputs,
  label,
  format,
  empty,
  dateText,
}: {
  inputs: readonly ProgressInput[];
  label: string;
  format: (v: number) => string;
  empty?: string;
  dateText: (ms: number) => string;
}) {
  const drawn = progressPoints(inputs);
  if (!drawn) return <p class="study-note">{empty ?? t("progress.noPlot")}</p>;
  const [lo, hi] = drawn.range;
  const first = inputs[0];
  const last = inputs[inputs.length - 1];
  return (
    <figure class="analysis-progress-chart" data-progress="chart">
      <svg viewBox={`0 0 ${kProgressWidth} ${kProgressHeight}`} role="img" aria-label={label}>
        {kProgressGrid.map((y) => (
          <line key={y} x1={16} x2={584} y1={y} y2={y} class="analysis-chart-zero" />
        ))}
        <text x={590} y={20} text-anchor="end" class="analysis-chart-label">
          {format(hi)}
        </text>
        <text x={590} y={200} text-anchor="end" class="analysis-chart-label">
          {format(lo)}
        </text>
        {drawn.runs.map((run) => (
          <polyline key={run[0]?.id} fill="none" stroke="currentColor" stroke-width={1.5} points={run.map((p) => `${p.x.toFixed(1)},${p.y.toFixed(1)}`).join(" ")} />
        ))}
        {drawn.runs.flat().map((p) => (
          <circle key={p.id} cx={p.x} cy={p.y} r={4} fill="currentColor">
            <title>{`${dateText(p.time)} · ${format(p.value)}`}</title>
          </circle>
        ))}
      </svg>
      <figcaption class="analysis-hint">
        {first ? dateText(first.time) : ""} — {last ? dateText(last.time) : ""}
      </figcaption>
    </figure>
  );
}
