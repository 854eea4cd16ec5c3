// The driver cards, the whole-track minimap and the g-g diagram.
import { useMemo, useRef } from "preact/hooks";

import { carDisplayName, currentLanguage, t, trackDisplayName } from "../../i18n";
import { drawTrackSurface, readMapColors } from "../../trackmap";
import { lapTimeText } from "../../viewer/time_text";
import { ggScale, hasGForces } from "../gg";
import { lapPoints, projectPath, rotatedPath } from "../lap_path";
import { fitAngle, fitRotation, kFittedView, type MapFit, type Point, project, unproject } from "../map_view";
import { kBrakePhase, kCoast, kThrottlePhase, type PreparedLap } from "../prepare";
import { useCanvas, useLayer } from "./canvas";
import { strokePath } from "./draw_lap";
import type { PanelProps, StudyModel } from "./model";
import { studyText } from "./texts";

const sharesOf = new WeakMap<PreparedLap, { brake: number; coast: number; throttle: number }>();

// Distance-weighted shares (percent) of braking, coasting and throttle over known phases.
export function phaseShares(lap: PreparedLap): { brake: number; coast: number; throttle: number } {
  const known = sharesOf.get(lap);
  if (known) return known;
  const shares = computeShares(lap);
  sharesOf.set(lap, shares);
  return shares;
}

function computeShares(lap: PreparedLap): { brake: number; coast: number; throttle: number } {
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

// The minimap's fit: the first map panel's rotation, else its own best, with an 8-pixel margin.
function minimapFit(model: StudyModel, width: number, height: number): MapFit | null {
  const points = [...lapPoints(model.a, 2), ...(model.single ? [] : lapPoints(model.b, 2))];
  const main = model.mainMap;
  return main ? fitAngle(points, main.fit.angle, width, height, 8) : fitRotation(points, width, height, 8);
}

export function MinimapPanel({ model }: PanelProps) {
  const layer = useLayer();
  const fitCache = useRef<{ key: string; fit: MapFit | null } | null>(null);
  const fitFor = (width: number, height: number) => {
    const key = `${width}x${height}:${model.mainMap?.fit.angle ?? "own"}`;
    if (fitCache.current?.key !== key) fitCache.current = { key, fit: minimapFit(model, width, height) };
    return fitCache.current.fit;
  };
  const ref = useCanvas((context, width, height) => {
    const use = fitFor(width, height);
    if (!use) return;
    const to = (p: Point) => project(use, kFittedView, width, height, p);
    const laps: [PreparedLap, string][] = model.single
      ? [[model.a, model.colors[0]]]
      : [
          [model.b, model.colors[1]],
          [model.a, model.colors[0]],
        ];
    layer.draw(context, width, height, [use, model.trackMap, model.a, model.b, model.single, model.colors[0], model.colors[1]], (g) => {
      if (model.trackMap) drawTrackSurface(g, model.trackMap, (x, z) => to([x, z]), use.scale, readMapColors(), { marks: false, minWidthPx: 5 });
      for (const [lap, color] of laps) {
        const pixels = projectPath(rotatedPath(lap, use.angle) ?? new Float64Array(0), use, kFittedView, width, height);
        g.strokeStyle = color;
        g.lineWidth = 1.5;
        strokePath(g, pixels);
      }
    });
    // The first map panel's visible area, outlined while that map is zoomed.
    const main = model.mainMap;
    if (main && main.view.zoom > 1 && Math.abs(main.fit.angle - use.angle) < 1e-9) {
      const corners = [
        [0, 0],
        [main.width, main.height],
      ].map(([px, py]) => unproject(main.fit, main.view, main.width, main.height, px as number, py as number));
      const [p, q] = corners as [Point, Point];
      const s = use.scale;
      const x0 = (p[0] - use.cx) * s + width / 2;
      const y0 = (p[1] - use.cy) * s + height / 2;
      context.strokeStyle = "rgba(255,255,255,0.8)";
      context.lineWidth = 1;
      context.strokeRect(x0, y0, (q[0] - p[0]) * s, (q[1] - p[1]) * s);
    }
    for (const [at, color, shown] of [
      [model.head.posB, model.colors[1], !model.single],
      [model.head.posA, model.colors[0], true],
    ] as const) {
      if (!at || !shown) continue;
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
    const fit = fitFor(rect.width, rect.height);
    if (!fit) return;
    const at = unproject(fit, kFittedView, rect.width, rect.height, event.clientX - rect.left, event.clientY - rect.top);
    model.setMainView({ zoom: Math.max(3, main.view.zoom), c: at, follow: false });
  };
  return <canvas ref={ref} data-study="minimap" onPointerDown={onPointerDown} />;
}

export function GgPanel({ model }: PanelProps) {
  const laps = model.single ? [model.a] : [model.b, model.a];
  const shown = laps.some(hasGForces);
  const scale = useMemo(() => ggScale(laps), [model.a, model.b, model.single]);
  const layer = useLayer();
  const ref = useCanvas((context, width, height) => {
    if (!shown) return;
    const cx = width / 2;
    const cy = height / 2;
    const radius = Math.max(1, Math.min(width, height) / 2 - 12);
    const pairs: [PreparedLap, string, number][] = model.single
      ? [[model.a, model.colors[0], model.head.a.i]]
      : [
          [model.b, model.colors[1], model.head.b.i],
          [model.a, model.colors[0], model.head.a.i],
        ];
    layer.draw(context, width, height, [model.a, model.b, model.single, model.colors[0], model.colors[1]], (g) => {
      const text = getComputedStyle(context.canvas).color || "#e8eaee";
      g.strokeStyle = "rgba(140,146,156,0.45)";
      g.fillStyle = text;
      g.font = "10px system-ui, sans-serif";
      for (let ring = 1; ring <= scale; ring++) {
        g.beginPath();
        g.arc(cx, cy, (ring / scale) * radius, 0, Math.PI * 2);
        g.stroke();
        g.fillText(`${ring}G`, cx + (ring / scale) * radius + 2, cy - 2);
      }
      g.beginPath();
      g.moveTo(cx - radius, cy);
      g.lineTo(cx + radius, cy);
      g.moveTo(cx, cy - radius);
      g.lineTo(cx, cy + radius);
      g.stroke();
      for (const [lap, color] of pairs) {
        if (!lap.gLat || !lap.gLong) continue;
        g.globalAlpha = 0.35;
        g.fillStyle = color;
        for (let i = 0; i < lap.gLat.length; i++) {
          const x = lap.gLat[i] as number;
          const y = lap.gLong[i] as number;
          if (!Number.isFinite(x) || !Number.isFinite(y)) continue;
          g.fillRect(cx + (x / scale) * radius - 1, cy - (y / scale) * radius - 1, 2, 2);
        }
        g.globalAlpha = 1;
      }
    });
    for (const [lap, color, at] of pairs) {
      if (!lap.gLat || !lap.gLong) continue;
      const x = lap.gLat[at] as number;
      const y = lap.gLong[at] as number;
      if (!Number.isFinite(x) || !Number.isFinite(y)) continue;
      context.strokeStyle = color;
      context.lineWidth = 2;
      context.beginPath();
      context.arc(cx + (x / scale) * radius, cy - (y / scale) * radius, 5, 0, Math.PI * 2);
      context.stroke();
    }
  });
  if (!shown) return <p class="study-note">{t("track.ggNone")}</p>;
  return <canvas ref={ref} data-study="gg" />;
}
