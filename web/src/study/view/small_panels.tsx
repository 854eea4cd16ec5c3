// The driver cards, the whole-track minimap and the g-g diagram.
import { carDisplayName, currentLanguage, t, trackDisplayName } from "../../i18n";
import { drawTrackSurface, readMapColors } from "../../trackmap";
import { lapTimeText } from "../../viewer/time_text";
import { ggScale, hasGForces } from "../gg";
import { fitAngle, fitRotation, kFittedView, type Point, project, unproject } from "../map_view";
import { kBrakePhase, kCoast, kThrottlePhase, type PreparedLap } from "../prepare";
import { useCanvas } from "./canvas";
import { lapPoints } from "./map_panel";
import type { PanelProps, StudyModel } from "./model";
import { studyText } from "./texts";

// Distance-weighted shares (percent) of braking, coasting and throttle over known phases.
export function phaseShares(lap: PreparedLap): { brake: number; coast: number; throttle: number } {
  const sum = { [kBrakePhase]: 0, [kCoast]: 0, [kThrottlePhase]: 0 } as Record<number, number>;
  let total = 0;
  for (let i = 0; i + 1 < lap.d.length; i++) {
    const phase = lap.phase[i] as number;
    if (!(phase in sum)) continue;
    const step = (lap.d[i + 1] as number) - (lap.d[i] as number);
    sum[phase] = (sum[phase] as number) + step;
    total += step;
  }
  const share = (phase: number) => (total > 0 ? Math.round(((sum[phase] as number) / total) * 100) : 0);
  return { brake: share(kBrakePhase), coast: share(kCoast), throttle: share(kThrottlePhase) };
}

export interface CardRow {
  carName: string;
  trackName: string;
  lap: number;
  timeMs: number;
}

export function DriverCards({ model, rows, onColor }: { model: StudyModel; rows: readonly (CardRow | null)[]; onColor(slot: 0 | 1, color: string): void }) {
  const laps: [PreparedLap, 0 | 1][] = model.single
    ? [[model.a, 0]]
    : [
        [model.a, 0],
        [model.b, 1],
      ];
  const lang = currentLanguage();
  return (
    <div class="study-cards">
      {laps.map(([lap, slot]) => {
        const row = rows[slot] ?? null;
        const shares = phaseShares(lap);
        return (
          <div class="study-card" key={slot} data-study={`card-${slot === 0 ? "a" : "b"}`}>
            <input type="color" value={model.colors[slot]} title={t("track.color")} onInput={(event) => onColor(slot, (event.currentTarget as HTMLInputElement).value)} />
            <strong>{model.names[slot]}</strong>
            <span>{[carDisplayName(row?.carName ?? "", lang), trackDisplayName(row?.trackName ?? "", lang)].join(" · ")}</span>
            <span>{`${t("report.lapN", { n: row?.lap ?? 0 })} ${lapTimeText(lap.timeMs)}`}</span>
            <span class="study-clock">{lapTimeText(slot === 0 ? model.head.tA : model.head.tB)}</span>
            <span>{studyText("shares", { b: `${shares.brake} %`, c: `${shares.coast} %`, t: `${shares.throttle} %` })}</span>
          </div>
        );
      })}
    </div>
  );
}

export function MinimapPanel({ model }: PanelProps) {
  const ref = useCanvas((context, width, height) => {
    const points = [...lapPoints(model.a, 2), ...(model.single ? [] : lapPoints(model.b, 2))];
    const main = model.mainMap;
    const use = main ? fitAngle(points, main.fit.angle, width, height, 8) : fitRotation(points, width, height, 8);
    if (!use) return;
    const to = (p: Point) => project(use, kFittedView, width, height, p);
    if (model.trackMap) drawTrackSurface(context, model.trackMap, (x, z) => to([x, z]), use.scale, readMapColors(), { marks: false, minWidthPx: 5 });
    const laps: [PreparedLap, string][] = model.single
      ? [[model.a, model.colors[0]]]
      : [
          [model.b, model.colors[1]],
          [model.a, model.colors[0]],
        ];
    for (const [lap, color] of laps) {
      context.strokeStyle = color;
      context.lineWidth = 1.5;
      context.beginPath();
      lapPoints(lap).forEach((p, i) => {
        const [x, y] = to(p);
        if (i === 0) context.moveTo(x, y);
        else context.lineTo(x, y);
      });
      context.stroke();
    }
    for (const [at, color] of [
      [model.head.posB, model.colors[1]],
      [model.head.posA, model.colors[0]],
    ] as const) {
      if (!at || (model.single && color === model.colors[1])) continue;
      const [x, y] = to(at);
      context.fillStyle = color;
      context.beginPath();
      context.arc(x, y, 4, 0, Math.PI * 2);
      context.fill();
    }
  });
  const onPointerDown = (event: PointerEvent) => {
    const main = model.mainMap;
    const rect = ref.current?.getBoundingClientRect();
    if (!main || !rect) return;
    const points = [...lapPoints(model.a, 2), ...(model.single ? [] : lapPoints(model.b, 2))];
    const fit = fitAngle(points, main.fit.angle, rect.width, rect.height, 8);
    if (!fit) return;
    const at = unproject(fit, kFittedView, rect.width, rect.height, event.clientX - rect.left, event.clientY - rect.top);
    model.setMainView({ zoom: Math.max(3, main.view.zoom), c: at, follow: false });
  };
  return <canvas ref={ref} data-study="minimap" onPointerDown={onPointerDown} />;
}

export function GgPanel({ model }: PanelProps) {
  const laps = model.single ? [model.a] : [model.b, model.a];
  const shown = laps.some(hasGForces);
  const ref = useCanvas((context, width, height) => {
    if (!shown) return;
    const scale = ggScale(laps);
    const cx = width / 2;
    const cy = height / 2;
    const radius = Math.max(1, Math.min(width, height) / 2 - 12);
    const text = getComputedStyle(context.canvas).color || "#e8eaee";
    context.strokeStyle = "rgba(140,146,156,0.45)";
    context.fillStyle = text;
    context.font = "10px system-ui, sans-serif";
    for (let g = 1; g <= scale; g++) {
      context.beginPath();
      context.arc(cx, cy, (g / scale) * radius, 0, Math.PI * 2);
      context.stroke();
      context.fillText(`${g}G`, cx + (g / scale) * radius + 2, cy - 2);
    }
    context.beginPath();
    context.moveTo(cx - radius, cy);
    context.lineTo(cx + radius, cy);
    context.moveTo(cx, cy - radius);
    context.lineTo(cx, cy + radius);
    context.stroke();
    const pairs: [PreparedLap, string, number][] = model.single
      ? [[model.a, model.colors[0], model.head.a.i]]
      : [
          [model.b, model.colors[1], model.head.b.i],
          [model.a, model.colors[0], model.head.a.i],
        ];
    for (const [lap, color, at] of pairs) {
      if (!lap.gLat || !lap.gLong) continue;
      context.globalAlpha = 0.35;
      context.fillStyle = color;
      for (let i = 0; i < lap.gLat.length; i++) {
        const x = lap.gLat[i] as number;
        const y = lap.gLong[i] as number;
        if (!Number.isFinite(x) || !Number.isFinite(y)) continue;
        context.fillRect(cx + (x / scale) * radius - 1, cy - (y / scale) * radius - 1, 2, 2);
      }
      context.globalAlpha = 1;
      const x = lap.gLat[at] as number;
      const y = lap.gLong[at] as number;
      if (Number.isFinite(x) && Number.isFinite(y)) {
        context.strokeStyle = color;
        context.lineWidth = 2;
        context.beginPath();
        context.arc(cx + (x / scale) * radius, cy - (y / scale) * radius, 5, 0, Math.PI * 2);
        context.stroke();
      }
    }
  });
  if (!shown) return <p class="study-note">{t("track.ggNone")}</p>;
  return <canvas ref={ref} data-study="gg" />;
}
