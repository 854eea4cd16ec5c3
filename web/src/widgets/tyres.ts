// The tyre renderers: four corners, tyre temperature bars and the pressure target.
import { channelById } from "../registry";
import { textOnColour } from "../viewer/contrast";
import { translateEnum } from "../viewer/enum_text";
import { automaticDecimals } from "../viewer/format";
import { parseHex, rampColour } from "../viewer/ramp";
import type { RendererProps, WidgetView } from "../viewer/renderer";
import { boolOption, choiceOption, coloursOption, element, numberOption, option, Out, out, pick } from "../viewer/renderers/kit";
import { registerRenderer } from "../viewer/renderers/registry";
import { resolveColour } from "../viewer/themes";
import { kDash } from "../viewer/time_text";
import { convertUnit } from "../viewer/units";
import {
  cornerChannels,
  cornerDecimals,
  cornerNumberText,
  cornerSuffix,
  kCornerModes,
  kWheels,
  rampInput,
  rampPosition,
  surfaceLook,
  treadChannels,
  treadOrder,
  type CornerMode,
} from "./corners";
import { fromKpa, PressureAverager, pressureDecimals, pressureUnitText, pressureVerdict, pressureWindow } from "./pressure";
import { carShapeOf, kCarShapes, type CarShape } from "./silhouette";
import { readable } from "../viewer/readable";

const kWheelNames = { en: ["FL", "FR", "RL", "RR"], pt: ["DE", "DD", "TE", "TD"] } as const;

// Top-down outlines in a 100 × 200 box, nose up.
const kShapes: Readonly<Record<CarShape, string>> = {
  formula: "M44 6h12l2 40h14v10H58l4 70 10 6v40l-8 22H36l-8-22v-40l10-6 4-70H28V46h14z",
  prototype: "M30 10q20-8 40 0l10 40v100l-8 40H28l-8-40V50z",
  gt: "M32 8q18-6 36 0l10 30v124l-6 30H28l-6-30V38z",
  touring: "M30 8h40l8 24v136l-4 24H26l-4-24V32z",
  stock: "M30 4h40l6 20v152l-4 20H28l-4-20V24z",
};

// A cell's colour, and the tread gradient over it when there is one. The colour goes in as
// `background-color` alone, and the gradient is built only from the hex colours the ramp mixes:
// a document's colour stop cannot carry an address or another property into the cell's style.
function paintCell(cell: Out, colour: string, tread: readonly string[] = []): void {
  cell.style("background-color", colour);
  cell.style("background-image", tread.length > 0 && tread.every((stop) => parseHex(stop)) ? `linear-gradient(90deg, ${tread.join(", ")})` : "none");
}

const isAms2Tread = (props: RendererProps) => props.store.text("tyres.temperatureSource") === "ams2SharedTread";

function cornerView(root: HTMLElement, props: RendererProps): WidgetView {
  const mode = choiceOption<CornerMode>(props, "mode", kCornerModes, "temperature");
  const listed = option(props, "channels");
  const custom = Array.isArray(listed) ? (listed as unknown[]).map((id) => (typeof id === "string" ? id : "")) : [];
  const ids = cornerChannels(mode, custom);
  const layout = choiceOption(props, "layout", ["car", "grid"] as const, "car");
  const shapeOption = choiceOption(props, "carShape", ["auto", ...kCarShapes] as const, "auto");
  const colorize = boolOption(props, "colorize", true);
  const low = numberOption(props, "low", 60);
  const high = numberOption(props, "high", 100);
  const stops = coloursOption(props, "colorStops", ["$blue", "$green", "$amber", "$red"], 5);
  const names = props.context.lang.startsWith("pt") ? kWheelNames.pt : kWheelNames.en;
  const track = props.palette.track;
  root.classList.add("r-corners", `r-corners-${layout}`);
  let silhouette: SVGPathElement | undefined;
  let shownShape: CarShape | undefined;
  if (layout === "car") {
    const svg = root.ownerDocument.createElementNS("http://www.w3.org/2000/svg", "svg");
    svg.setAttribute("viewBox", "0 0 100 200");
    svg.setAttribute("preserveAspectRatio", "xMidYMid meet");
    svg.setAttribute("class", "r-silhouette");
    silhouette = root.ownerDocument.createElementNS("http://www.w3.org/2000/svg", "path");
    silhouette.setAttribute("fill", props.palette.panel);
    silhouette.setAttribute("stroke", props.palette.border);
    svg.appendChild(silhouette);
    root.appendChild(svg);
  }
  const cells = kWheels.map((wheel, at) => {
    const cell = element("div", `r-corner r-corner-${wheel}`, root);
    const name = out("div", "r-corner-name", cell);
    name.set(names[at] as string);
    const value = out("div", "r-corner-value", cell);
    return { cell: new Out(cell), value, tread: treadChannels(wheel) };
  });
  const size = readable(Math.min(props.height * (layout === "car" ? 0.13 : 0.2), props.width * 0.12));
  root.style.setProperty("font-size", `${size}px`);
  const channels = ids.map((id) => channelById(id));
  return {
    draw() {
      if (silhouette) {
        const shape = shapeOption !== "auto" ? shapeOption : carShapeOf(props.store.text("vehicle.class"), props.store.text("vehicle.carName"));
        if (shape !== shownShape) silhouette.setAttribute("d", kShapes[(shownShape = shape)]);
      }
      const truncate = isAms2Tread(props);
      cells.forEach((entry, at) => {
        const channel = channels[at];
        const raw = channel ? props.store.readId(channel.id) : Number.NaN;
        if (channel && channel.kind === "enum") {
          const label = Number.isFinite(raw) ? channel.enumLabels[Math.round(raw)] : undefined;
          const look = surfaceLook(label ?? "");
          entry.value.set(label ? translateEnum(label, props.context.lang) : kDash);
          paintCell(entry.cell, resolveColour(look.background, props.palette));
          entry.cell.colour(resolveColour(look.text, props.palette));
          return;
        }
        if (!channel || !Number.isFinite(raw)) {
          entry.value.set(kDash);
          paintCell(entry.cell, colorize ? track : "transparent");
          entry.cell.colour(props.style.valueColor);
          return;
        }
        const converted = channel.kind === "number" ? convertUnit(channel, raw, props.context.units, props.value.unit, props.context.game) : { value: raw, unit: "" };
        const decimals = props.value.decimals ?? cornerDecimals(mode, converted.unit, automaticDecimals(channel, converted.unit));
        const cut = truncate && mode === "temperature" && converted.unit === "°C";
        const suffix = props.value.hideUnit ? "" : cornerSuffix(converted.unit);
        entry.value.set(`${props.value.prefix}${cornerNumberText(converted.value, decimals, cut)}${suffix}${props.value.suffix}`);
        if (!colorize) {
          paintCell(entry.cell, "transparent");
          entry.cell.colour(props.frame.ruleText ?? props.style.valueColor);
          return;
        }
        const colourAt = (value: number) => rampColour(stops, rampPosition(rampInput(mode, channel.unit, value, converted.value), low, high), track);
        let gradient: readonly string[] = [];
        if (layout === "car" && mode === "temperature") {
          const tread = entry.tread.map((id) => props.store.readId(id));
          if (tread.every(Number.isFinite)) {
            const [inner, middle, outer] = tread.map((value) => rampColour(stops, rampPosition(value, low, high), track)) as [string, string, string];
            gradient = treadOrder(kWheels[at] as (typeof kWheels)[number], inner, middle, outer);
          }
        }
        const fill = colourAt(raw);
        paintCell(entry.cell, fill, gradient);
        entry.cell.colour(textOnColour(gradient.length > 0 ? gradient : [fill], props.palette));
      });
    },
  };
}

function tyreBarsView(root: HTMLElement, props: RendererProps): WidgetView {
  const min = numberOption(props, "min", 40);
  const max = numberOption(props, "max", 120);
  const low = numberOption(props, "low", 60);
  const high = numberOption(props, "high", 100);
  const names = props.context.lang.startsWith("pt") ? kWheelNames.pt : kWheelNames.en;
  root.classList.add("r-tyre-bars");
  const bars = kWheels.map((wheel, at) => {
    const column = element("div", "r-tyre-bar", root);
    const value = out("div", "r-tyre-value", column);
    const trackEl = element("div", "r-tyre-track", column);
    trackEl.style.setProperty("background-color", props.palette.track);
    const fill = out("div", "r-tyre-fill", trackEl);
    const name = out("div", "r-tyre-name", column);
    name.set(names[at] as string);
    name.colour(props.style.labelColor);
    return { id: `tyres.${wheel}.temperature`, value, fill };
  });
  const channel = channelById("tyres.fl.temperature");
  root.style.setProperty("font-size", `${readable(Math.min(props.height * 0.12, props.width * 0.07))}px`);
  return {
    draw() {
      const truncate = isAms2Tread(props);
      for (const bar of bars) {
        const raw = props.store.readId(bar.id);
        if (!Number.isFinite(raw) || !channel) {
          bar.value.set(kDash);
          bar.fill.style("height", "0%");
          continue;
        }
        const fraction = Math.min(1, Math.max(0, (raw - min) / (max - min || 1)));
        bar.fill.style("height", `${(fraction * 100).toFixed(1)}%`);
        bar.fill.style("background-color", raw < low ? props.palette.blue : raw > high ? props.palette.red : props.palette.green);
        const shown = convertUnit(channel, raw, props.context.units, "", props.context.game);
        bar.value.set(`${cornerNumberText(shown.value, 0, truncate && shown.unit === "°C")}°`);
        bar.value.colour(props.style.valueColor);
      }
    },
  };
}

function pressureTargetView(root: HTMLElement, props: RendererProps): WidgetView {
  const preset = choiceOption(props, "preset", ["custom", "accDry", "accWet"] as const, "custom");
  const targetUnit = choiceOption(props, "targetUnit", ["psi", "bar", "kpa"] as const, "psi");
  const window = pressureWindow(preset, { low: numberOption(props, "targetLow", 26, 0, 400), high: numberOption(props, "targetHigh", 27, 0, 400), unit: targetUnit });
  const unit = props.context.units.pressure;
  const names = props.context.lang.startsWith("pt") ? kWheelNames.pt : kWheelNames.en;
  const measuring = pick(props, "measuring…", "medindo…");
  const averager = new PressureAverager();
  root.classList.add("r-pressure");
  const grid = element("div", "r-pressure-grid", root);
  const cells = kWheels.map((wheel, at) => {
    const cell = element("div", "r-pressure-cell", grid);
    const name = out("div", "r-pressure-name", cell);
    name.set(names[at] as string);
    name.colour(props.style.labelColor);
    return { id: `tyres.${wheel}.pressure`, value: out("div", "r-pressure-value", cell), note: out("div", "r-pressure-note", cell) };
  });
  const footer = out("div", "r-pressure-footer", root);
  footer.colour(props.style.labelColor);
  if (window) {
    const shownUnit = preset === "custom" ? targetUnit : "psi";
    const bound = (kpa: number) => fromKpa(kpa, shownUnit).toFixed(pressureDecimals(shownUnit));
    footer.set(`${pick(props, "Target", "Alvo")} ${bound(window.low)}–${bound(window.high)} ${pressureUnitText(shownUnit)} · ${pick(props, "cold change", "ajuste a frio")}`);
  } else footer.set(pick(props, "Set the target window in the inspector", "Defina a faixa ideal no inspetor"));
  root.style.setProperty("font-size", `${readable(Math.min(props.height * 0.11, props.width * 0.07))}px`);
  const pressures = new Float64Array(4);
  let last = Number.NaN;
  const tones = { green: props.palette.green, blue: props.palette.blue, red: props.palette.red, track: props.palette.track } as const;
  return {
    draw(now) {
      const store = props.store;
      cells.forEach((cell, at) => (pressures[at] = store.readId(cell.id)));
      if (store.hasData) {
        if (Number.isFinite(last)) averager.update((now - last) / 1000, store.readId("vehicle.speed"), pressures);
        last = now;
      }
      cells.forEach((cell, at) => {
        const average = averager.averages[at] as number;
        const shown = Number.isFinite(average) ? average : (pressures[at] as number);
        cell.value.set(Number.isFinite(shown) ? `${fromKpa(shown, unit).toFixed(pressureDecimals(unit))} ${pressureUnitText(unit)}` : kDash);
        cell.value.colour(props.style.valueColor);
        const verdict = pressureVerdict(window, average, averager.settled, unit, measuring);
        cell.note.set(verdict.text);
        cell.note.colour(tones[verdict.tone]);
      });
    },
  };
}

registerRenderer("fourCorner", cornerView);
registerRenderer("tyreBars", tyreBarsView);
registerRenderer("pressureTarget", pressureTargetView);
