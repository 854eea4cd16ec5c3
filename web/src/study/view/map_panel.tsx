// The track map panel: the learned map (or a road band), its board badges, both laps by phase,
// the braking-zone markers, the focused corner's marks and the cars, with zoom, pan, pinch,
// follow and click-to-seek. Everything but the cars is kept as a layer while the view stays.
import { useEffect, useRef, useState } from "preact/hooks";

import { t } from "../../i18n";
import { drawBoards, drawTrackSurface, readMapColors } from "../../trackmap";
import type { CornerMarks } from "../corners";
import { posAtFraction } from "../interpolate";
import { lapPoints, nearestSample, projectPath, rotatedPath } from "../lap_path";
import { fitRotation, lineWidth, type MapFit, type MapView, type Point, project, rotate, wheelFactor, zoomAround, zoomToBox, kFittedView } from "../map_view";
import { positionAt } from "../play_head";
import type { PreparedLap } from "../prepare";
import { useCanvas, useLayer } from "./canvas";
import { drawCar, drawLapLine, type LineMode, strokePath } from "./draw_lap";
import { MapLegend } from "./map_legend";
import type { PanelProps } from "./model";

// The view a frame draws: centred on the focus lap's car while following a zoomed map.
export function effectiveView(view: MapView, fit: MapFit, car: Point | null): MapView {
  return view.follow && view.zoom > 1.05 && car ? { ...view, c: rotate(car, fit.angle) } : view;
}

function drawMark(context: CanvasRenderingContext2D, at: Point, color: string, shape: "down" | "circle" | "up"): void {
  const [x, y] = at;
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
}

interface Pointers {
  // Pointer id → its last position (client pixels).
  at: Map<number, { x: number; y: number }>;
  start: { x: number; y: number; view: MapView } | null;
  moved: boolean;
  pinch: { distance: number } | null;
}

export function MapPanel({ panel, model }: PanelProps) {
  const [view, setView] = useState<MapView>(kFittedView);
  const size = useRef({ w: 1, h: 1 });
  const fitRef = useRef<MapFit | null>(null);
  // The fit depends only on the laps shown and the canvas size: kept until the size changes.
  const fitCache = useRef<{ key: string; fit: MapFit | null } | null>(null);
  // The focus lap projected under the view drawn last, for click-to-seek.
  const drawnPath = useRef<{ pixels: Float64Array; view: MapView } | null>(null);
  const pointers = useRef<Pointers>({ at: new Map(), start: null, moved: false, pinch: null });
  const layer = useLayer();
  const showA = panel.laps !== "b" || model.single;
  const showB = !model.single && panel.laps !== "a";
  const focusLap = showA ? model.a : model.b;
  const mode = (panel.lines ?? "styles") as LineMode;
  const focusedZone = model.focused?.zone ?? null;
  const first = panel.id === model.firstMapId;

  // The minimap centres the first map panel where it is pressed.
  useEffect(() => {
    if (first && model.mapRequest) setView(model.mapRequest.view);
  }, [model.mapRequest?.seq]);

  // Zoom to the focused corner whenever it changes; losing the focus keeps the view.
  useEffect(() => {
    const fit = fitRef.current;
    const corner = model.focused;
    if (!fit || !corner || !focusLap.x || !focusLap.z) return;
    const path = rotatedPath(focusLap, fit.angle);
    if (!path) return;
    let x0 = Number.POSITIVE_INFINITY;
    let y0 = Number.POSITIVE_INFINITY;
    let x1 = Number.NEGATIVE_INFINITY;
    let y1 = Number.NEGATIVE_INFINITY;
    for (let i = 0; i < focusLap.d.length; i++) {
      const f = (focusLap.d[i] as number) / focusLap.len;
      if (f < corner.from || f > corner.to) continue;
      const x = path[2 * i] as number;
      const y = path[2 * i + 1] as number;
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
    const effective = effectiveView(view, fit, showA ? model.head.posA : model.head.posB);
    const to = (p: Point) => project(fit, effective, width, height, p);
    const scale = fit.scale * effective.zoom;
    const laps: [PreparedLap, string, CornerMarks | null][] = [];
    if (showB) laps.push([model.b, model.colors[1], model.marks[1]]);
    if (showA) laps.push([model.a, model.colors[0], model.marks[0]]);
    const [cx, cy] = effective.c ?? [fit.cx, fit.cy];
    layer.draw(
      context,
      width,
      height,
      [fit, scale, cx, cy, model.trackMap, model.boards, mode, focusedZone, model.corners, model.marks, model.colors[0], model.colors[1], showA, showB, model.a, model.b],
      (g) => {
        const focusPixels = projectPath(rotatedPath(focusLap, fit.angle) ?? new Float64Array(0), fit, effective, width, height);
        drawnPath.current = { pixels: focusPixels, view: effective };
        if (model.trackMap) {
          drawTrackSurface(g, model.trackMap, (x, z) => to([x, z]), scale, readMapColors(), { labels: effective.zoom >= 1.4, minWidthPx: 6 });
          drawBoards(g, model.boards, (x, z) => to([x, z]), scale);
        } else {
          g.save();
          g.strokeStyle = "rgba(140,146,156,0.35)";
          g.lineWidth = Math.max(10, Math.min(14 * scale, 120));
          g.lineJoin = "round";
          strokePath(g, focusPixels);
          g.restore();
        }
        const start = positionAt(focusLap, { i: 0, k: 0 });
        if (start) {
          const [sx, sy] = to(start);
          g.fillStyle = "#ffffff";
          g.fillRect(sx - 2, sy - 2, 4, 4);
        }
        const width_ = lineWidth(effective.zoom);
        for (const [lap, color] of laps) {
          const pixels = lap === focusLap ? focusPixels : projectPath(rotatedPath(lap, fit.angle) ?? new Float64Array(0), fit, effective, width, height);
          drawLapLine(g, lap, pixels, color, mode, width_);
        }
        g.save();
        g.font = "700 10px system-ui, sans-serif";
        g.textAlign = "center";
        g.textBaseline = "middle";
        for (const corner of model.corners) {
          const p = positionAt(focusLap, posAtFraction(focusLap, corner.startM / model.a.len));
          if (!p) continue;
          const [x, y] = to(p);
          if (x < -20 || y < -20 || x > width + 20 || y > height + 20) continue;
          const focused = corner.zone === focusedZone;
          g.fillStyle = focused ? "#ffb020" : "rgba(20,22,26,0.85)";
          g.strokeStyle = "#ffffff";
          g.lineWidth = 1.5;
          g.beginPath();
          g.arc(x, y, focused ? 11 : 9, 0, Math.PI * 2);
          g.fill();
          g.stroke();
          g.fillStyle = focused ? "#111318" : "#ffffff";
          g.fillText(String(corner.zone), x, y + 0.5);
        }
        g.restore();
        if (model.focused) {
          for (const [lap, color, marks] of laps) {
            if (!marks) continue;
            const mark = (f: number | null, shape: "down" | "circle" | "up") => {
              const p = f === null ? null : positionAt(lap, posAtFraction(lap, f));
              if (p) drawMark(g, to(p), color, shape);
            };
            mark(marks.brake, "down");
            mark(marks.apex, "circle");
            mark(marks.throttle, "up");
          }
        }
      },
    );
    if (showB && model.head.posB) drawCar(context, to(model.head.posB), model.colors[1], "B");
    if (showA && model.head.posA) drawCar(context, to(model.head.posA), model.colors[0], "A");
    if (first) model.reportMainMap(fit, effective, width, height);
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

  const spread = (at: Map<number, { x: number; y: number }>) => {
    const [p, q] = [...at.values()];
    return p && q ? { distance: Math.hypot(p.x - q.x, p.y - q.y), mid: { clientX: (p.x + q.x) / 2, clientY: (p.y + q.y) / 2 } } : null;
  };
  const onPointerDown = (event: PointerEvent) => {
    const state = pointers.current;
    (event.currentTarget as HTMLCanvasElement).setPointerCapture?.(event.pointerId);
    state.at.set(event.pointerId, { x: event.clientX, y: event.clientY });
    if (state.at.size === 1) {
      state.start = { x: event.clientX, y: event.clientY, view };
      state.moved = false;
      state.pinch = null;
    } else if (state.at.size === 2) {
      // A second finger turns the gesture into a pinch; it never ends in a click.
      state.moved = true;
      state.pinch = { distance: spread(state.at)?.distance ?? 0 };
    }
  };
  const onPointerMove = (event: PointerEvent) => {
    const state = pointers.current;
    const fit = fitRef.current;
    if (!state.at.has(event.pointerId) || !fit) return;
    state.at.set(event.pointerId, { x: event.clientX, y: event.clientY });
    if (state.pinch) {
      const now = spread(state.at);
      if (!now || state.pinch.distance <= 0 || now.distance <= 0) return;
      const factor = now.distance / state.pinch.distance;
      state.pinch.distance = now.distance;
      const [px, py] = local(now.mid);
      setView((current) => zoomAround(fit, current, size.current.w, size.current.h, factor, px, py));
      return;
    }
    const start = state.start;
    if (!start) return;
    const dx = event.clientX - start.x;
    const dy = event.clientY - start.y;
    if (!state.moved && Math.hypot(dx, dy) <= 3) return;
    state.moved = true;
    if (start.view.zoom <= 1) return;
    const s = fit.scale * start.view.zoom;
    const centre = effectiveView(start.view, fit, showA ? model.head.posA : model.head.posB).c ?? [fit.cx, fit.cy];
    setView({ zoom: start.view.zoom, c: [centre[0] - dx / s, centre[1] - dy / s], follow: false });
  };
  const onPointerUp = (event: PointerEvent) => {
    const state = pointers.current;
    state.at.delete(event.pointerId);
    if (state.at.size > 0) return;
    const moved = state.moved;
    state.start = null;
    state.pinch = null;
    const fit = fitRef.current;
    if (moved || !fit || event.type === "pointercancel") return;
    const [px, py] = local(event);
    const drawn = drawnPath.current;
    const shown = drawn?.view ?? view;
    const to = (p: Point) => project(fit, shown, size.current.w, size.current.h, p);
    for (const corner of model.corners) {
      const p = positionAt(focusLap, posAtFraction(focusLap, corner.startM / model.a.len));
      if (!p || Math.hypot(to(p)[0] - px, to(p)[1] - py) > 14) continue;
      model.focusZone(corner.zone);
      return;
    }
    const best = drawn ? nearestSample(drawn.pixels, px, py, 22) : -1;
    if (best >= 0) model.seekFraction((focusLap.d[best] as number) / focusLap.len);
  };

  const zoomBy = (factor: number) => {
    const fit = fitRef.current;
    if (fit) setView((current) => zoomAround(fit, current, size.current.w, size.current.h, factor, size.current.w / 2, size.current.h / 2));
  };
  const quality = model.trackMap?.quality;
  const knownQuality = quality === "surveyed" || quality === "reference" || quality === "approximate" || quality === "learned" ? quality : null;

  return (
    <div class="study-map">
      <canvas
        ref={ref}
        data-study="map"
        data-zoom={String(view.zoom)}
        onWheel={onWheel}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onPointerCancel={onPointerUp}
      />
      <div class="study-map-tools">
        <button type="button" data-action="zoom-in" title={t("track.zoomIn")} onClick={() => zoomBy(1.6)}>
          +
        </button>
        <button type="button" data-action="zoom-out" title={t("track.zoomOut")} onClick={() => zoomBy(1 / 1.6)}>
          −
        </button>
        <button type="button" data-action="fit" onClick={() => setView({ ...view, zoom: 1, c: null })}>
          {t("track.fit")}
        </button>
        <button type="button" data-action="follow" aria-pressed={view.follow} onClick={() => setView({ ...view, follow: !view.follow })}>
          {t("track.follow")}
        </button>
      </div>
      <MapLegend mode={mode} colors={model.colors} />
      {knownQuality && (
        <span class="study-map-source" data-study="map-source" data-quality={knownQuality} title={t(`track.source.${knownQuality}Hint`)}>
          {t(`track.source.${knownQuality}`)}
        </span>
      )}
    </div>
  );
}
