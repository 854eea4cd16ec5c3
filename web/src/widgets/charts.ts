// The chart renderers: sparkline, time graph, delta graph, G-G, gear ratios, fuel history and
// steering, each on its own canvas.
import { channelReader } from "../viewer/reader";
import type { RendererProps, WidgetView } from "../viewer/renderer";
import { boolOption, channelFormatter, option, choiceOption, colourOption, coloursOption, numberOption, textOption, widgetLabel } from "../viewer/renderers/kit";
import { registerRenderer } from "../viewer/renderers/registry";
import { canvasView, font } from "./canvas";
import { ColumnPath } from "./column_path";
import { displayReader, frameState, frameTicker, rateLimit } from "./frames";
import { DeltaTrace, GraphSeries, PointTrail, SampleRing } from "./series";
import { sessionView } from "./session";
import { readable } from "../viewer/readable";

function header(context: CanvasRenderingContext2D, props: RendererProps, label: string, value: string, width: number, size: number): void {
  context.font = font(size, 600);
  context.textBaseline = "top";
  context.textAlign = "left";
  context.fillStyle = props.style.labelColor;
  context.fillText(label, 0, 0);
  if (value === "") return;
  context.textAlign = "right";
  context.fillStyle = props.frame.ruleText ?? props.style.valueColor;
  context.fillText(value, width, 0);
}

function sparklineView(root: HTMLElement, props: RendererProps): WidgetView {
  const id = textOption(props, "channel", "");
  const ring = new SampleRing(numberOption(props, "seconds", 10, 2, 120));
  const colour = colourOption(props, "color", "$blue");
  const showValue = boolOption(props, "showValue", true);
  const read = channelReader(props.store, id, props.behaviour.smoothing);
  const { convert } = displayReader(props, id);
  const format = channelFormatter(props, id);
  const label = widgetLabel(props, id);
  const line = new ColumnPath();
  return canvasView(root, props, (context, width, height, now, scale) => {
    const raw = read();
    ring.offer(now, convert(raw));
    const size = readable(Math.min(24, height * 0.22));
    const formatted = format(raw);
    header(context, props, label, showValue ? `${formatted.text}${formatted.unit ? ` ${formatted.unit}` : ""}` : "", width, size);
    const top = label || showValue ? size + 4 : 0;
    const plot = height - top;
    let low = Number.POSITIVE_INFINITY;
    let high = Number.NEGATIVE_INFINITY;
    for (let i = 0; i < ring.count; ++i) {
      const v = ring.at(i);
      if (!Number.isFinite(v)) continue;
      low = Math.min(low, v);
      high = Math.max(high, v);
    }
    if (low > high) return;
    if (high - low < 1e-9) {
      low -= 1;
      high += 1;
    }
    const step = width / Math.max(1, ring.size - 1);
    context.beginPath();
    line.begin(context, scale);
    for (let i = 0; i < ring.count; ++i) {
      const v = ring.at(i);
      if (Number.isFinite(v)) line.point(i * step, top + 2 + (1 - (v - low) / (high - low)) * (plot - 4));
      else line.gap();
    }
    line.finish();
    context.strokeStyle = colour;
    context.lineWidth = 1.6;
    context.lineJoin = "round";
    context.stroke();
  });
}

type GraphWindow = 5 | 10 | 30 | 60 | "lap" | "session";

function timeGraphView(root: HTMLElement, props: RendererProps): WidgetView {
  const value = option(props, "channels");
  const ids = (Array.isArray(value) && value.length > 0 ? value : ["vehicle.speed"]).filter((id): id is string => typeof id === "string").slice(0, 4);
  const defaults = [props.palette.green, props.palette.red, props.palette.blue, props.palette.amber];
  const own = coloursOption(props, "colors", ["$green", "$red", "$blue", "$amber"], 4);
  const colours = ids.map((_, at) => own[at] ?? defaults[at] ?? props.palette.fg);
  const window = choiceOption<GraphWindow>(props, "window", [5, 10, 30, 60, "lap", "session"], 10);
  const manual = choiceOption(props, "scale", ["auto", "manual"] as const, "auto") === "manual";
  const low = numberOption(props, "min", 0);
  const high = numberOption(props, "max", 100);
  const lineWidth = numberOption(props, "lineWidth", 1.6, 0.5, 6);
  const legend = boolOption(props, "showLegend", true);
  const readers = ids.map((id) => displayReader(props, id));
  const registryRanges = readers.map(({ channel, convert }) =>
    channel && channel.kind === "number" && typeof channel.min === "number" && typeof channel.max === "number" ? [convert(channel.min), convert(channel.max)] : null,
  );
  const labels = ids.map((id) => widgetLabel({ ...props, value: { ...props.value, label: "", hideLabel: false } }, id));
  const series = new GraphSeries(ids.length, typeof window === "number");
  const values = new Float64Array(ids.length);
  const ticker = frameTicker(props);
  const line = new ColumnPath();
  let lap = Number.NaN;
  let session = "";
  const draw = (context: CanvasRenderingContext2D, width: number, height: number, now: number, scale: number) => {
    const store = props.store;
    if (window === "lap") {
      const count = store.readId("timing.lapCount");
      if (count !== lap && !(Number.isNaN(count) && Number.isNaN(lap))) series.clear();
      lap = count;
    } else if (window === "session") {
      const id = sessionView(store.session).sessionId;
      if (id !== session) series.clear();
      session = id;
    }
    if (ticker()) {
      readers.forEach((reader, at) => (values[at] = reader.read()));
      const x = window === "lap" ? store.readId("timing.lapDistance") : now / 1000;
      if (Number.isFinite(x)) series.push(x, values);
    }
    const gridColour = props.palette.grid;
    context.strokeStyle = gridColour;
    context.lineWidth = 1;
    context.beginPath();
    for (let g = 1; g <= 3; ++g) {
      const y = Math.round((height * g) / 4) + 0.5;
      context.moveTo(0, y);
      context.lineTo(width, y);
    }
    context.stroke();
    if (series.count < 2) return;
    const end = series.lastX();
    const start = typeof window === "number" ? end - window : series.firstX();
    const span = end - start || 1;
    const first = (() => {
      for (let i = 0; i < series.count; ++i) if ((series.x[series.slot(i)] as number) >= start) return i;
      return series.count;
    })();
    context.lineWidth = lineWidth;
    context.lineJoin = "round";
    readers.forEach((_, s) => {
      const y = series.y[s] as Float64Array;
      let range = manual ? { low, high } : null;
      if (!range) {
        // A plain loop over the window: no generator or iterator made per series and frame.
        const found = { low: Number.POSITIVE_INFINITY, high: Number.NEGATIVE_INFINITY };
        for (let i = first; i < series.count; ++i) {
          const v = y[series.slot(i)] as number;
          if (!Number.isFinite(v)) continue;
          if (v < found.low) found.low = v;
          if (v > found.high) found.high = v;
        }
        if (found.low > found.high) return;
        const fixed = registryRanges[s];
        if (fixed) {
          found.low = Math.min(found.low, fixed[0] as number);
          found.high = Math.max(found.high, fixed[1] as number);
        }
        range = found.high - found.low < 1e-6 ? { low: found.low - 1, high: found.high + 1 } : found;
      }
      const scaleY = (height - 6) / (range.high - range.low || 1);
      context.beginPath();
      line.begin(context, scale);
      for (let i = first; i < series.count; ++i) {
        const slot = series.slot(i);
        const v = y[slot] as number;
        if (Number.isFinite(v)) line.point((((series.x[slot] as number) - start) / span) * width, height - 3 - (v - range.low) * scaleY);
        else line.gap();
      }
      line.finish();
      context.strokeStyle = colours[s] as string;
      context.stroke();
    });
    if (!legend) return;
    context.font = font(readable(Math.min(24, height * 0.12)), 600);
    context.textBaseline = "top";
    context.textAlign = "left";
    // A label that would pass the right edge starts a new line: none is cut off.
    const legendPx = readable(Math.min(24, height * 0.12));
    let x = 4;
    let y = 3;
    labels.forEach((text, s) => {
      const textWidth = context.measureText(text).width;
      if (x > 4 && x + textWidth > width - 4) {
        x = 4;
        y += legendPx * 1.2;
      }
      context.fillStyle = colours[s] as string;
      context.fillText(text, x, y);
      x += textWidth + 10;
    });
  };
  return canvasView(root, props, draw, frameState(props));
}

function deltaGraphView(root: HTMLElement, props: RendererProps): WidgetView {
  const range = numberOption(props, "range", 2, 0.2, 10);
  const trace = new DeltaTrace();
  const store = props.store;
  // A new point comes every thousandth of the lap: the frames between keep the pixels.
  const observe = () => {
    trace.offer(store.readId("timing.lapCount"), store.readId("timing.lapProgress"), store.readId("delta.live"));
    return [trace.version];
  };
  return canvasView(
    root,
    props,
    (context, width, height) => {
      const { progress, delta, count } = trace;
      const mid = height / 2;
      context.strokeStyle = props.palette.tick;
      context.lineWidth = 1;
      context.beginPath();
      context.moveTo(0, Math.round(mid) + 0.5);
      context.lineTo(width, Math.round(mid) + 0.5);
      context.stroke();
      const y = (ms: number) => mid - (Math.max(-range, Math.min(range, ms / 1000)) / range) * (mid - 3);
      context.lineWidth = 2;
      context.lineJoin = "round";
      // One stroke per run of segments of one colour, not one per segment: a lap has a thousand.
      let i = 1;
      while (i < count) {
        const losing = (delta[i] as number) > 0;
        context.beginPath();
        context.moveTo((progress[i - 1] as number) * width, y(delta[i - 1] as number));
        for (; i < count && (delta[i] as number) > 0 === losing; ++i) context.lineTo((progress[i] as number) * width, y(delta[i] as number));
        context.strokeStyle = losing ? props.palette.red : props.palette.green;
        context.stroke();
      }
    },
    observe,
  );
}

const kLapTrail = 12_000;

function ggView(root: HTMLElement, props: RendererProps): WidgetView {
  const fixed = choiceOption(props, "scale", ["auto", "fixed"] as const, "auto") === "fixed";
  const maxG = numberOption(props, "maxG", 2.5, 0.5, 6);
  const trailMode = choiceOption(props, "trail", ["none", "short", "lap"] as const, "short");
  const limit = trailMode === "none" ? 1 : trailMode === "short" ? Math.max(10, Math.round(numberOption(props, "trailSeconds", 2, 0.5, 20) * 60)) : kLapTrail;
  const trail = new PointTrail(limit, 2, -1);
  const dot = colourOption(props, "dotColor", "$red");
  const labels = boolOption(props, "showLabels", true);
  const ticker = frameTicker(props);
  const point = new Float64Array(2);
  let peak = 1;
  let lap = Number.NaN;
  // Counts the changes of the trail: the picture is the trail and the scale.
  let trailVersion = 0;
  const scaleOf = () => (fixed ? maxG : Math.ceil(peak / 0.5 - 1e-9) * 0.5);
  // Every tick takes the new frame's point; while the trail and the scale stay the same the
  // canvas keeps its pixels.
  const observe = (now: number): readonly unknown[] => {
    const store = props.store;
    if (trailMode === "lap") {
      const count = store.readId("timing.lapCount");
      if (count !== lap && !(Number.isNaN(count) && Number.isNaN(lap)) && trail.count > 0) {
        trail.clear();
        trailVersion += 1;
      }
      lap = count;
    }
    const gx = store.readId("motion.gLateral");
    const gy = store.readId("motion.gLongitudinal");
    if (ticker() && Number.isFinite(gx) && Number.isFinite(gy)) {
      point[0] = gx;
      point[1] = gy;
      if (trail.offer(point)) trailVersion += 1;
      peak = Math.max(peak * 0.9995, Math.abs(gx), Math.abs(gy), 1);
    }
    return [store.placeholders && !store.hasData ? now : 0, trailVersion, scaleOf()];
  };
  return canvasView(
    root,
    props,
    (context, width, height) => {
      const scale = scaleOf();
      const cx = width / 2;
      const cy = height / 2;
      const radius = Math.max(1, Math.min(width, height) / 2 - 6);
      const perG = radius / scale;
      context.strokeStyle = props.palette.grid;
      context.lineWidth = 1;
      context.beginPath();
      for (let ring = 0.5; ring <= scale + 1e-9; ring += 0.5) {
        context.moveTo(cx + ring * perG, cy);
        context.arc(cx, cy, ring * perG, 0, Math.PI * 2);
      }
      context.moveTo(cx - radius, cy);
      context.lineTo(cx + radius, cy);
      context.moveTo(cx, cy - radius);
      context.lineTo(cx, cy + radius);
      context.stroke();
      if (labels) {
        context.font = font(readable(Math.min(24, height * 0.08)));
        context.fillStyle = props.style.labelColor;
        context.textAlign = "center";
        context.textBaseline = "top";
        context.fillText(`${scale.toFixed(1)} G`, cx, 2);
      }
      const n = trail.count;
      if (n === 0) return;
      context.fillStyle = props.palette.red;
      for (let i = 0; i < n - 1; ++i) {
        context.globalAlpha = 0.15 + (0.6 * i) / Math.max(1, n - 2);
        context.fillRect(cx + trail.get(i, 0) * perG - 1.5, cy + trail.get(i, 1) * perG - 1.5, 3, 3);
      }
      context.globalAlpha = 1;
      context.beginPath();
      context.arc(cx + trail.get(n - 1, 0) * perG, cy + trail.get(n - 1, 1) * perG, 5, 0, Math.PI * 2);
      context.fillStyle = dot;
      context.fill();
      context.strokeStyle = props.palette.fg;
      context.lineWidth = 1.5;
      context.stroke();
    },
    observe,
  );
}

function gearRatiosView(root: HTMLElement, props: RendererProps): WidgetView {
  const due = rateLimit(20);
  const ids = Array.from({ length: 8 }, (_, at) => `transmission.gearRatio${at + 1}`);
  const inner = canvasView(root, props, (context, width, height) => {
    const ratios = ids.map((id, at) => ({ gear: at + 1, ratio: props.store.readId(id) })).filter((entry) => Number.isFinite(entry.ratio) && entry.ratio > 0);
    if (ratios.length === 0) return;
    const top = Math.max(...ratios.map((entry) => entry.ratio));
    const gear = Math.round(props.store.readId("transmission.gear"));
    const row = height / ratios.length;
    const size = readable(Math.min(24, row * 0.6));
    context.font = font(size);
    context.textBaseline = "middle";
    ratios.forEach((entry, at) => {
      const y = at * row;
      const bar = (entry.ratio / top) * (width - 2 * size - 40);
      context.fillStyle = entry.gear === gear ? props.palette.red : props.palette.off;
      context.fillRect(size * 1.6, y + row * 0.15, Math.max(1, bar), row * 0.7);
      context.fillStyle = props.style.labelColor;
      context.textAlign = "left";
      context.fillText(String(entry.gear), 0, y + row / 2);
      context.fillStyle = props.style.valueColor;
      context.textAlign = "right";
      context.fillText(entry.ratio.toFixed(2), width, y + row / 2);
    });
  });
  return {
    draw(now) {
      if (due(now)) inner.draw(now);
    },
  };
}

function fuelHistoryView(root: HTMLElement, props: RendererProps): WidgetView {
  const due = rateLimit(4);
  const laps = Math.round(numberOption(props, "laps", 10, 3, 40));
  const colour = colourOption(props, "color", "$amber");
  const inner = canvasView(root, props, (context, width, height) => {
    const used = sessionView(props.store.session)
      .laps.filter((lap) => lap.fuelUsed !== null)
      .slice(-laps);
    const average = props.store.readId("fuel.avgRolling");
    const top = 1.15 * Math.max(0.1, Number.isFinite(average) ? average : 0, ...used.map((lap) => lap.fuelUsed as number));
    const labelSize = readable(Math.min(24, height * 0.12));
    const plot = height - labelSize - 4;
    const slot = width / Math.max(1, laps);
    context.font = font(labelSize, 500);
    context.textAlign = "center";
    context.textBaseline = "bottom";
    used.forEach((lap, at) => {
      const h = ((lap.fuelUsed as number) / top) * plot;
      const x = at * slot;
      context.fillStyle = lap.valid ? colour : props.palette.dim;
      context.fillRect(x + slot * 0.15, plot - h, slot * 0.7, h);
      context.fillStyle = props.style.labelColor;
      context.fillText(String(lap.number), x + slot / 2, height);
    });
    if (!Number.isFinite(average)) return;
    const y = plot - (average / top) * plot;
    context.setLineDash([4, 3]);
    context.strokeStyle = props.palette.fg;
    context.lineWidth = 1;
    context.beginPath();
    context.moveTo(0, y);
    context.lineTo(width, y);
    context.stroke();
    context.setLineDash([]);
  });
  return {
    draw(now) {
      if (due(now)) inner.draw(now);
    },
  };
}

function steeringView(root: HTMLElement, props: RendererProps): WidgetView {
  const id = textOption(props, "channel", "steering.wheelRotation") || "steering.wheelRotation";
  const read = channelReader(props.store, id, props.behaviour.smoothing);
  const colour = colourOption(props, "color", "$text");
  const mark = colourOption(props, "markColor", "$red");
  const showAngle = boolOption(props, "showAngle", true);
  return canvasView(root, props, (context, width, height) => {
    const radians = read();
    const degrees = Number.isFinite(radians) ? (radians * 180) / Math.PI : 0;
    // The angle's text goes under the wheel, off every spoke however the wheel turns.
    const textPx = showAngle ? readable(Math.min(width, height) * 0.12) : 0;
    const wheelHeight = Math.max(4, height - textPx * 1.3);
    const cx = width / 2;
    const cy = wheelHeight / 2;
    const r = Math.max(2, Math.min(width, wheelHeight) / 2 - 4);
    context.save();
    context.translate(cx, cy);
    context.rotate((-degrees * Math.PI) / 180);
    context.strokeStyle = colour;
    context.lineWidth = Math.max(2, r * 0.12);
    context.beginPath();
    context.arc(0, 0, r * 0.85, 0, Math.PI * 2);
    context.moveTo(-r * 0.85, 0);
    context.lineTo(r * 0.85, 0);
    context.moveTo(0, 0);
    context.lineTo(0, r * 0.85);
    context.stroke();
    context.strokeStyle = mark;
    context.beginPath();
    context.moveTo(0, -r * 0.97);
    context.lineTo(0, -r * 0.7);
    context.stroke();
    context.restore();
    if (!showAngle) return;
    context.font = font(textPx);
    context.fillStyle = props.style.valueColor;
    context.textAlign = "center";
    context.textBaseline = "middle";
    context.fillText(`${Math.round(degrees)}°`, cx, height - textPx * 0.65);
  });
}

registerRenderer("sparkline", sparklineView);
registerRenderer("timeGraph", timeGraphView);
registerRenderer("deltaGraph", deltaGraphView);
registerRenderer("gg", ggView);
registerRenderer("gearRatios", gearRatiosView);
registerRenderer("fuelHistory", fuelHistoryView);
registerRenderer("steering", steeringView);
