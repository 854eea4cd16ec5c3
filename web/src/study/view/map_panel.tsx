// The track map panel: the learned map (or a road band), both laps by phase, the braking-zone
// markers, the focused corner's marks and the cars, with zoom, pan, follow and click-to-seek.
import { useEffect, useRef, useState } from "preact/hooks";

import { t } from "../../i18n";
import { drawTrackSurface, readMapColors } from "../../trackmap";
import { cornerMarks } from "../corners";
import { posAtFraction } from "../interpolate";
import { fitRotation, kFittedView, lineWidth, type MapFit, type MapView, type Point, project, rotate, wheelFactor, zoomAround, zoomToBox } from "../map_view";
import { positionAt } from "../play_head";
import type { PreparedLap } from "../prepare";
import { useCanvas } from "./canvas";
import { drawCar, drawLapLine, type LineMode } from "./draw_lap";
import type { PanelProps } from "./model";

export function lapPoints(lap: PreparedLap, every = 1): Point[] {
  const out: Point[] = [];
  if (!lap.x || !lap.z) return out;
  for (let i = 0; i < lap.x.length; i += every) {
    const x = lap.x[i] as number;
    const z = lap.z[i] as number;
    if (Number.isFinite(x) && Number.isFinite(z)) out.push([x, z]);
  }
  return out;
}

export function MapPanel({ panel, model }: PanelProps) {
  const [view, setView] = useState<MapView>(kFittedView);
  const size = useRef({ w: 1, h: 1 });
  const fitRef = useRef<MapFit | null>(null);
  // The fit depends only on the laps shown and the canvas size: kept until the size changes.
  const fitCache = useRef<{ key: string; fit: MapFit | null } | null>(null);
  const drag = useRef<{ x: number; y: number; moved: boolean; view: MapView } | null>(null);
  const showA = panel.laps !== "b" || model.single;
  const showB = !model.single && panel.laps !== "a";
  const focusLap = showA ? model.a : model.b;
  const mode = (panel.lines ?? "styles") as LineMode;
  const focusedZone = model.focused?.zone ?? null;

  // Zoom to the focused corner whenever it changes; losing the focus keeps the view.
  useEffect(() => {
    const fit = fitRef.current;
    const corner = model.focused;
    if (!fit || !corner || !focusLap.x || !focusLap.z) return;
    let x0 = Number.POSITIVE_INFINITY;
    let y0 = Number.POSITIVE_INFINITY;
    let x1 = Number.NEGATIVE_INFINITY;
    let y1 = Number.NEGATIVE_INFINITY;
    for (let i = 0; i < focusLap.d.length; i++) {
      const f = (focusLap.d[i] as number) / focusLap.len;
      if (f < corner.from || f > corner.to) continue;
      const [x, y] = rotate([focusLap.x[i] as number, focusLap.z[i] as number], fit.angle);
      if (!Number.isFinite(x) || !Number.isFinite(y)) continue;
      x0 = Math.min(x0, x);
      x1 = Math.max(x1, x);
      y0 = Math.min(y0, y);
      y1 = Math.max(y1, y);
    }
    if (!(x1 >= x0)) return;
    const cx = (x0 + x1) / 2;
    const cy = (y0 + y1) / 2;
    setView(zoomToBox(fit, size.current.w, size.current.h, { x0: Math.min(x0, cx - 20), y0: Math.min(y0, cy - 20), x1: Math.max(x1, cx + 20), y1: Math.max(y1, cy + 20) }));
  }, [focusedZone, fitRef.current?.angle]);

  const ref = useCanvas((context, width, height) => {
    size.current = { w: width, h: height };
    const fitKey = `${width}x${height}`;
    if (fitCache.current?.key !== fitKey) {
      const points = [...(showA ? lapPoints(model.a, 2) : []), ...(showB ? lapPoints(model.b, 2) : [])];
      fitCache.current = { key: fitKey, fit: fitRotation(points, width, height, 24) };
    }
    const fit = fitCache.current.fit;
    fitRef.current = fit;
    if (!fit) return;
    const effective: MapView =
      view.follow && view.zoom > 1.05 && (showA ? model.head.posA : model.head.posB)
        ? { ...view, c: rotate((showA ? model.head.posA : model.head.posB) as Point, fit.angle) }
        : view;
    const to = (p: Point) => project(fit, effective, width, height, p);
    const scale = fit.scale * effective.zoom;
    if (model.trackMap) {
      drawTrackSurface(context, model.trackMap, (x, z) => to([x, z]), scale, readMapColors(), { labels: effective.zoom >= 1.4, minWidthPx: 6 });
    } else {
      const band = lapPoints(focusLap).map(to);
      context.save();
      context.strokeStyle = "rgba(140,146,156,0.35)";
      context.lineWidth = Math.max(10, Math.min(14 * scale, 120));
      context.lineJoin = "round";
      context.beginPath();
      band.forEach((p, i) => (i === 0 ? context.moveTo(p[0], p[1]) : context.lineTo(p[0], p[1])));
      context.stroke();
      context.restore();
    }
    const start = positionAt(focusLap, { i: 0, k: 0 });
    if (start) {
      const [sx, sy] = to(start);
      context.fillStyle = "#ffffff";
      context.fillRect(sx - 2, sy - 2, 4, 4);
    }
    const width_ = lineWidth(effective.zoom);
    const laps: [PreparedLap, string, string][] = [];
    if (showB) laps.push([model.b, model.colors[1], "B"]);
    if (showA) laps.push([model.a, model.colors[0], "A"]);
    for (const [lap, color] of laps) {
      const projected = Array.from({ length: lap.d.length }, (_, i) => {
        const p = positionAt(lap, { i, k: 0 });
        return p ? to(p) : null;
      });
      drawLapLine(context, lap, projected, color, mode, width_);
    }
    context.save();
    context.font = "700 10px system-ui, sans-serif";
    context.textAlign = "center";
    context.textBaseline = "middle";
    for (const corner of model.corners) {
      const p = positionAt(focusLap, posAtFraction(focusLap, corner.startM / model.a.len));
      if (!p) continue;
      const [x, y] = to(p);
      if (x < -20 || y < -20 || x > width + 20 || y > height + 20) continue;
      const radius = corner.zone === focusedZone ? 11 : 9;
      context.fillStyle = corner.zone === focusedZone ? "#ffb020" : "rgba(20,22,26,0.85)";
      context.strokeStyle = "#ffffff";
      context.lineWidth = 1.5;
      context.beginPath();
      context.arc(x, y, radius, 0, Math.PI * 2);
      context.fill();
      context.stroke();
      context.fillStyle = corner.zone === focusedZone ? "#111318" : "#ffffff";
      context.fillText(String(corner.zone), x, y + 0.5);
    }
    context.restore();
    if (model.focused) {
      for (const [lap, color] of laps) {
        const marks = cornerMarks(lap, model.focused);
        const mark = (f: number | null, shape: "down" | "circle" | "up") => {
          if (f === null) return;
          const p = positionAt(lap, posAtFraction(lap, f));
          if (!p) return;
          const [x, y] = to(p);
          context.fillStyle = color;
          context.beginPath();
          if (shape === "circle") context.arc(x, y, 5, 0, Math.PI * 2);
          else if (shape === "down") {
            context.moveTo(x - 6, y - 5);
            context.lineTo(x + 6, y - 5);
            context.lineTo(x, y + 6);
          } else {
            context.moveTo(x - 6, y + 5);
            context.lineTo(x + 6, y + 5);
            context.lineTo(x, y - 6);
          }
          context.fill();
        };
        mark(marks.brake, "down");
        mark(marks.apex, "circle");
        mark(marks.throttle, "up");
      }
    }
    if (showB && model.head.posB) drawCar(context, to(model.head.posB), model.colors[1], "B");
    if (showA && model.head.posA) drawCar(context, to(model.head.posA), model.colors[0], "A");
    model.reportMainMap(fit, effective, width, height);
  });

  const local = (event: { clientX: number; clientY: number }) => {
    const rect = ref.current?.getBoundingClientRect();
    return rect ? ([event.clientX - rect.left, event.clientY - rect.top] as const) : ([0, 0] as const);
  };

  const onWheel = (event: WheelEvent) => {
    const fit = fitRef.current;
    if (!fit) return;
    event.preventDefault();
    const [px, py] = local(event);
    setView((current) => zoomAround(fit, current, size.current.w, size.current.h, wheelFactor(event.deltaY), px, py));
  };

  const onPointerDown = (event: PointerEvent) => {
    drag.current = { x: event.clientX, y: event.clientY, moved: false, view };
  };
  const onPointerMove = (event: PointerEvent) => {
    const start = drag.current;
    const fit = fitRef.current;
    if (!start || !fit || event.buttons === 0) return;
    const dx = event.clientX - start.x;
    const dy = event.clientY - start.y;
    if (!start.moved && Math.hypot(dx, dy) <= 3) return;
    start.moved = true;
    if (start.view.zoom <= 1) return;
    const s = fit.scale * start.view.zoom;
    const centre = start.view.c ?? [fit.cx, fit.cy];
    setView({ zoom: start.view.zoom, c: [centre[0] - dx / s, centre[1] - dy / s], follow: false });
  };
  const onPointerUp = (event: PointerEvent) => {
    const start = drag.current;
    drag.current = null;
    const fit = fitRef.current;
    if (!start || start.moved || !fit) return;
    const [px, py] = local(event);
    const to = (p: Point) => project(fit, view, size.current.w, size.current.h, p);
    for (const corner of model.corners) {
      const p = positionAt(focusLap, posAtFraction(focusLap, corner.startM / model.a.len));
      if (p && Math.hypot(to(p)[0] - px, to(p)[1] - py) <= 14) {
        model.focusZone(corner.zone);
        return;
      }
    }
    let best = -1;
    let bestDistance = 22;
    for (let i = 0; i < focusLap.d.length; i++) {
      const p = positionAt(focusLap, { i, k: 0 });
      if (!p) continue;
      const [x, y] = to(p);
      const distance = Math.hypot(x - px, y - py);
      if (distance < bestDistance) {
        bestDistance = distance;
        best = i;
      }
    }
    if (best >= 0) model.seekFraction((focusLap.d[best] as number) / focusLap.len);
  };

  const zoomBy = (factor: number) => {
    const fit = fitRef.current;
    if (fit) setView((current) => zoomAround(fit, current, size.current.w, size.current.h, factor, size.current.w / 2, size.current.h / 2));
  };

  return (
    <div class="study-map">
      <canvas ref={ref} data-study="map" data-zoom={String(view.zoom)} onWheel={onWheel} onPointerDown={onPointerDown} onPointerMove={onPointerMove} onPointerUp={onPointerUp} />
      <div class="study-map-tools">
        <button type="button" data-action="zoom-in" onClick={() => zoomBy(1.6)}>
          +
        </button>
        <button type="button" data-action="zoom-out" onClick={() => zoomBy(1 / 1.6)}>
          −
        </button>
        <button type="button" data-action="fit" onClick={() => setView({ ...view, zoom: 1, c: null })}>
          {t("track.fit")}
        </button>
        <button type="button" data-action="follow" aria-pressed={view.follow} onClick={() => setView({ ...view, follow: !view.follow })}>
          {t("track.follow")}
        </button>
      </div>
    </div>
  );
}
