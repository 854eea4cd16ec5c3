// The chart panel: 601 points of one channel (or the gap) over a window of the lap, the phase
// strips, the distance grid, the cursor and a read-out at the head. All but the cursors is kept
// as a layer while the window stays, so a playing frame draws two lines.
import { useEffect, useRef, useState } from "preact/hooks";

import { t } from "../../i18n";
import { settings } from "../../settings/current";
import type { ChartChannel } from "../bench";
import { type ChartWindow, followWindow, gridStep, isZoomed, kWholeLap, minWindow, normalizeWindow, panWindow, zoomWindow } from "../chart_window";
import { posAtFraction, timeAtFraction, valueAt } from "../interpolate";
import { kBrakePhase, kCoast, kThrottlePhase, type PreparedLap } from "../prepare";
import { readoutText } from "../readout";
import { useCanvas, useLayer } from "./canvas";
import { ChartScrollBar } from "./chart_scroll";
import type { PanelProps } from "./model";

export const kChartPoints = 601;

const kPlotted: Record<ChartChannel, string | null> = {
  speedGap: "vehicle.speed",
  speed: "vehicle.speed",
  throttle: "inputs.throttle",
  brake: "inputs.brake",
  gear: "transmission.gear",
  rpm: "engine.rpm",
  steering: "inputs.steering",
  gap: null,
};

// The panel's channel; the gap channels need two laps.
export function chartChannel(channel: ChartChannel | undefined, single: boolean): ChartChannel {
  const chosen = channel ?? "speed";
  return single && (chosen === "gap" || chosen === "speedGap") ? "speed" : chosen;
}

export function sampleSeries(lap: PreparedLap, id: string, window: ChartWindow, out: Float64Array): void {
  const values = lap.channels.get(id);
  for (let i = 0; i < out.length; i++) {
    const f = window.from + ((window.to - window.from) * i) / (out.length - 1);
    out[i] = values ? valueAt(values, posAtFraction(lap, f)) : Number.NaN;
  }
}

function gapSeries(a: PreparedLap, b: PreparedLap, window: ChartWindow, out: Float64Array): void {
  for (let i = 0; i < out.length; i++) {
    const f = window.from + ((window.to - window.from) * i) / (out.length - 1);
    out[i] = timeAtFraction(a, f) - timeAtFraction(b, f);
  }
}

// The value range of both series: from 0 on the whole lap for speeds and rpm, 0..100 for pedals.
export function valueRange(series: readonly Float64Array[], channel: ChartChannel, zoomed: boolean): [number, number] {
  if (channel === "throttle" || channel === "brake") return [0, 100];
  let low = Number.POSITIVE_INFINITY;
  let high = Number.NEGATIVE_INFINITY;
  for (const values of series)
    for (const v of values)
      if (Number.isFinite(v)) {
        low = Math.min(low, v);
        high = Math.max(high, v);
      }
  if (!(high >= low)) return [0, 1];
  if (!zoomed && (channel === "speed" || channel === "speedGap" || channel === "rpm")) low = 0;
  const margin = high - low > 0 ? (high - low) * 0.05 : 1;
  const below = channel === "steering" || channel === "gear" || zoomed;
  return [below ? low - margin : low, high + margin];
}

const kPhaseStyle: Record<number, number[]> = { [kBrakePhase]: [2, 2], [kThrottlePhase]: [], [kCoast]: [1, 4] };

const kLeft = 16;
const kRight = 6;

function drawPlot(
  context: CanvasRenderingContext2D,
  width: number,
  height: number,
  model: PanelProps["model"],
  channel: ChartChannel,
  strips: boolean,
  shown: ChartWindow,
  text: string,
): void {
  const { a, b, single } = model;
  const plotW = Math.max(1, width - kLeft - kRight);
  const stripH = strips ? (single ? 14 : 25) : 0;
  const body = Math.max(1, height - stripH - 14);
  const valueH = channel === "speedGap" ? body * 0.7 : channel === "gap" ? 0 : body;
  const gapTop = channel === "speedGap" ? valueH + 6 : 0;
  const gapH = channel === "speedGap" ? body - valueH - 6 : channel === "gap" ? body : 0;
  const x = (i: number) => kLeft + (plotW * i) / (kChartPoints - 1);
  context.font = "10px system-ui, sans-serif";
  // Distance grid.
  const windowM = (shown.to - shown.from) * a.len;
  const stepM = gridStep(windowM, plotW);
  context.strokeStyle = "rgba(140,146,156,0.25)";
  context.fillStyle = text;
  context.lineWidth = 1;
  for (let m = Math.ceil((shown.from * a.len) / stepM) * stepM; m <= shown.to * a.len; m += stepM) {
    const gx = kLeft + ((m / a.len - shown.from) / (shown.to - shown.from)) * plotW;
    context.beginPath();
    context.moveTo(gx, 0);
    context.lineTo(gx, body);
    context.stroke();
    context.fillText(`${Math.round(m)} m`, gx + 2, body + 11);
  }
  const id = kPlotted[channel];
  if (id && valueH > 0) {
    const seriesA = new Float64Array(kChartPoints);
    const seriesB = new Float64Array(kChartPoints);
    sampleSeries(a, id, shown, seriesA);
    sampleSeries(b, id, shown, seriesB);
    const [low, high] = valueRange(single ? [seriesA] : [seriesA, seriesB], channel, isZoomed(shown));
    const y = (v: number) => valueH - ((Math.min(high, Math.max(low, v)) - low) / (high - low || 1)) * valueH;
    const line = (values: Float64Array, color: string) => {
      context.strokeStyle = color;
      context.lineWidth = 1.6;
      context.beginPath();
      let pen = false;
      for (let i = 0; i < values.length; i++) {
        const v = values[i] as number;
        if (!Number.isFinite(v)) {
          pen = false;
          continue;
        }
        if (!pen) context.moveTo(x(i), y(v));
        else if (channel === "gear") {
          context.lineTo(x(i), y(values[i - 1] as number));
          context.lineTo(x(i), y(v));
        } else context.lineTo(x(i), y(v));
        pen = true;
      }
      context.stroke();
    };
    if (!single) line(seriesB, model.colors[1]);
    line(seriesA, model.colors[0]);
  }
  if (gapH > 0) {
    const gaps = new Float64Array(kChartPoints);
    gapSeries(a, b, shown, gaps);
    let top = 100;
    for (const g of gaps) if (Number.isFinite(g)) top = Math.max(top, Math.abs(g));
    const y = (g: number) => gapTop + gapH / 2 - (Math.max(-top, Math.min(top, g)) / top) * (gapH / 2);
    context.setLineDash([4, 3]);
    context.strokeStyle = "rgba(140,146,156,0.6)";
    context.beginPath();
    context.moveTo(kLeft, y(0));
    context.lineTo(kLeft + plotW, y(0));
    context.stroke();
    context.setLineDash([]);
    context.strokeStyle = text;
    context.lineWidth = 1.4;
    context.beginPath();
    let pen = false;
    gaps.forEach((g, i) => {
      if (!Number.isFinite(g)) {
        pen = false;
        return;
      }
      if (pen) context.lineTo(x(i), y(g));
      else context.moveTo(x(i), y(g));
      pen = true;
    });
    context.stroke();
  }
  if (stripH > 0) {
    const laps: [PreparedLap, string, string][] = single
      ? [[a, model.colors[0], "A"]]
      : [
          [a, model.colors[0], "A"],
          [b, model.colors[1], "B"],
        ];
    const rowH = stripH / laps.length;
    laps.forEach(([lap, color, label], row) => {
      const cy = height - stripH + rowH * row + rowH / 2;
      context.fillStyle = color;
      context.fillText(label, 2, cy + 3);
      context.strokeStyle = color;
      // One stroke per run of a phase across the window, not one per point.
      const phaseAt = (i: number) => lap.phase[posAtFraction(lap, shown.from + ((shown.to - shown.from) * i) / (kChartPoints - 1)).i] as number;
      let start = 0;
      let phase = phaseAt(0);
      for (let i = 1; i <= kChartPoints - 1; i++) {
        const next = i < kChartPoints - 1 ? phaseAt(i) : -1;
        if (next === phase) continue;
        const dash = kPhaseStyle[phase];
        if (dash) {
          context.setLineDash(dash);
          context.lineWidth = phase === kCoast ? 2 : 1.6;
          context.beginPath();
          context.moveTo(x(start), cy);
          context.lineTo(x(i), cy);
          context.stroke();
        }
        start = i;
        phase = next;
      }
      context.setLineDash([]);
    });
  }
}

interface ChartPointers {
  at: Map<number, number>;
  // The pinch's last spread (px) and midpoint (client x).
  pinch: { spread: number; mid: number } | null;
}

export function ChartPanel({ panel, model }: PanelProps) {
  const { a, b, single } = model;
  const channel = chartChannel(panel.channel, single);
  const min = minWindow(a.len);
  const [window, setWindow] = useState<ChartWindow>(kWholeLap);
  const plotWidth = useRef(1);
  const textColor = useRef("#e8eaee");
  const pointers = useRef<ChartPointers>({ at: new Map(), pinch: null });
  const layer = useLayer();
  const focusedZone = model.focused?.zone ?? null;
  useEffect(() => {
    const corner = model.focused;
    setWindow(corner ? normalizeWindow({ from: corner.from, to: Math.max(corner.to, corner.from + min) }, min) : kWholeLap);
  }, [focusedZone]);
  const shown = followWindow(window, model.head.fa, min);
  if (shown !== window) queueMicrotask(() => setWindow(shown));
  const strips = panel.strips !== false;

  const ref = useCanvas((context, width, height) => {
    plotWidth.current = Math.max(1, width - kLeft - kRight);
    layer.draw(context, width, height, [shown.from, shown.to, channel, strips, single, a, b, model.colors[0], model.colors[1]], (g, w, h) => {
      textColor.current = getComputedStyle(context.canvas).color || "#e8eaee";
      drawPlot(g, w, h, model, channel, strips, shown, textColor.current);
    });
    const cursor = (f: number, color: string, dashed: boolean) => {
      if (f < shown.from || f > shown.to) return;
      const cx = kLeft + ((f - shown.from) / (shown.to - shown.from)) * plotWidth.current;
      context.setLineDash(dashed ? [4, 3] : []);
      context.strokeStyle = color;
      context.lineWidth = 1;
      context.beginPath();
      context.moveTo(cx, 0);
      context.lineTo(cx, height);
      context.stroke();
      context.setLineDash([]);
    };
    if (!single && Math.abs(model.head.fb - model.head.fa) > 0.0001) cursor(model.head.fb, model.colors[1], true);
    cursor(model.head.fa, textColor.current, false);
  });

  const fractionAt = (clientX: number) => {
    const rect = ref.current?.getBoundingClientRect();
    if (!rect) return shown.from;
    const share = Math.min(1, Math.max(0, (clientX - rect.left - kLeft) / plotWidth.current));
    return shown.from + share * (shown.to - shown.from);
  };
  const onWheel = (event: WheelEvent) => {
    event.preventDefault();
    const unit = event.deltaMode === 1 ? 16 : event.deltaMode === 2 ? (ref.current?.clientHeight ?? 200) : 1;
    const dx = event.deltaX * unit;
    const dy = event.deltaY * unit;
    if (Math.abs(dx) > Math.abs(dy) || event.shiftKey) setWindow(panWindow(shown, (event.shiftKey ? dy || dx : dx) / plotWidth.current, min));
    else setWindow(zoomWindow(shown, Math.exp(-dy / (event.ctrlKey ? 100 : 400)), fractionAt(event.clientX), min));
  };
  const spreadOf = (at: Map<number, number>) => {
    const [p, q] = [...at.values()];
    return p === undefined || q === undefined ? null : { spread: Math.abs(p - q), mid: (p + q) / 2 };
  };
  const onPointerDown = (event: PointerEvent) => {
    const state = pointers.current;
    (event.currentTarget as HTMLCanvasElement).setPointerCapture?.(event.pointerId);
    state.at.set(event.pointerId, event.clientX);
    if (state.at.size === 1) model.seekFraction(fractionAt(event.clientX));
    else if (state.at.size === 2) state.pinch = spreadOf(state.at);
  };
  const onPointerMove = (event: PointerEvent) => {
    const state = pointers.current;
    if (!state.at.has(event.pointerId)) return;
    state.at.set(event.pointerId, event.clientX);
    if (state.pinch) {
      const now = spreadOf(state.at);
      if (!now) return;
      // Pan by the midpoint's move, then zoom about it by the spread's change.
      let next = panWindow(shown, (state.pinch.mid - now.mid) / plotWidth.current, min);
      if (state.pinch.spread > 0 && now.spread > 0) {
        const share = Math.min(1, Math.max(0, (now.mid - (ref.current?.getBoundingClientRect().left ?? 0) - kLeft) / plotWidth.current));
        next = zoomWindow(next, now.spread / state.pinch.spread, next.from + share * (next.to - next.from), min);
      }
      state.pinch = now;
      setWindow(next);
    } else if (state.at.size === 1) model.seekFraction(fractionAt(event.clientX));
  };
  const onPointerUp = (event: PointerEvent) => {
    const state = pointers.current;
    state.at.delete(event.pointerId);
    if (state.at.size < 2) state.pinch = null;
  };

  const id = kPlotted[channel];
  const units = settings.state.value.units;
  const readA = id ? valueAt(a.channels.get(id) ?? [], model.head.a) : Number.NaN;
  const readB = id ? valueAt(b.channels.get(id) ?? [], model.head.b) : Number.NaN;
  const gap = model.head.gap;
  const missing = id !== null && !a.channels.has(id) && !b.channels.has(id);
  const zoomed = isZoomed(shown);
  return (
    <div class="study-chart">
      <canvas
        ref={ref}
        data-study="chart"
        data-window={`${shown.from.toFixed(4)}-${shown.to.toFixed(4)}`}
        onWheel={onWheel}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onPointerCancel={onPointerUp}
        onDblClick={() => setWindow(kWholeLap)}
      />
      <div class="study-readout" data-study="readout">
        <span>{t(`track.ch.${channel}`)}</span>
        {id && !missing && <span style={{ color: model.colors[0] }}>{readoutText(id, readA, units)}</span>}
        {id && !missing && !single && <span style={{ color: model.colors[1] }}>{readoutText(id, readB, units)}</span>}
        {!single && Number.isFinite(gap) && Math.abs(gap) >= 1 && (
          <span data-study="gap">
            {`${gap > 0 ? "+" : "−"}${(Math.abs(gap) / 1000).toFixed(3)} s `}
            {t(gap > 0 ? "track.gapBehind" : "track.gapAhead", { name: "A" })}
          </span>
        )}
        <span>{`${Math.round(model.head.fa * a.len)} m`}</span>
        {missing && <span>{t("track.noChannel")}</span>}
      </div>
      <div class="study-chart-tools">
        <button type="button" data-action="chart-zoom-in" title={t("track.zoomIn")} onClick={() => setWindow(zoomWindow(shown, 2, model.head.fa, min))}>
          +
        </button>
        {zoomed && (
          <button type="button" data-action="chart-zoom-out" title={t("track.zoomOut")} onClick={() => setWindow(zoomWindow(shown, 0.5, (shown.from + shown.to) / 2, min))}>
            −
          </button>
        )}
        {zoomed && (
          <button type="button" data-action="chart-all" onClick={() => setWindow(kWholeLap)}>
            {t("track.chartAll")}
          </button>
        )}
        {model.hideChart && (
          <button type="button" data-action="hide-chart" onClick={model.hideChart}>
            {t("corner.hideChart")}
          </button>
        )}
      </div>
      {zoomed && <ChartScrollBar window={shown} min={min} onWindow={setWindow} />}
    </div>
  );
}
