// The value renderers: number, bar, gauge, LED and status.
import { channelById } from "../../registry";
import { channelReader } from "../reader";
import type { RendererProps, WidgetView } from "../renderer";
import { convertUnit } from "../units";
import { kDash } from "../time_text";
import {
  alignLine,
  blinkOn,
  boolOption,
  channelFormatter,
  choiceOption,
  clamp01,
  colourOption,
  dimmed,
  element,
  fontPx,
  numberOption,
  optionalNumber,
  Out,
  out,
  textOption,
  widgetLabel,
} from "./kit";
import { registerRenderer } from "./registry";
import { readable } from "../readable";

function channelOf(props: RendererProps, fallback = ""): string {
  return textOption(props, "channel", fallback);
}

// The value's colour: the rule's text colour while one applies.
function valueColour(props: RendererProps, own: string): string {
  return props.frame.ruleText ?? own;
}

function numberView(root: HTMLElement, props: RendererProps): WidgetView {
  const id = channelOf(props);
  const layout = choiceOption(props, "layout", ["stacked", "inline", "valueOnly"] as const, "stacked");
  const scale = numberOption(props, "valueScale", 1, 0.2, 3);
  const read = channelReader(props.store, id, props.behaviour.smoothing);
  const format = channelFormatter(props, id);
  root.classList.add("r-number", `r-number-${layout}`);
  const label = layout === "valueOnly" ? undefined : out("div", "r-label", root);
  const line = element("div", "r-value-line", root);
  alignLine(line, props);
  const value = out("span", "r-value", line);
  const unit = out("span", "r-unit", line);
  const size = layout === "inline" ? fontPx(props, 0.7, 0.28, scale) : fontPx(props, 0.55, 0.28, scale);
  value.style("font-size", `${size}px`);
  unit.style("font-size", `${readable(size * 0.32)}px`);
  unit.colour(props.style.labelColor);
  if (label) {
    label.set(widgetLabel(props, id));
    label.colour(props.style.labelColor);
    label.style("font-size", `${readable(Math.min(props.height * 0.16, size * 0.32))}px`);
  }
  return {
    draw() {
      const formatted = format(read());
      value.set(formatted.text);
      unit.set(formatted.unit);
      value.colour(valueColour(props, props.style.valueColor));
    },
  };
}

export interface Range {
  min: number;
  max: number;
}

// The bar and gauge range in the display unit: the options, else the registry range
// converted, else 0 to 100.
export function valueRange(props: RendererProps, id: string): Range {
  const channel = channelById(id);
  const convert = (raw: number | null | undefined) => {
    if (raw === null || raw === undefined || !channel) return undefined;
    return channel.kind === "number" ? convertUnit(channel, raw, props.context.units, props.value.unit, props.context.game).value : raw;
  };
  const min = optionalNumber(props, "min") ?? convert(channel?.min) ?? 0;
  const max = optionalNumber(props, "max") ?? convert(channel?.max) ?? 100;
  return { min, max };
}

export function displayValue(props: RendererProps, id: string, raw: number): number {
  const channel = channelById(id);
  if (channel?.kind !== "number" || !Number.isFinite(raw)) return raw;
  return convertUnit(channel, raw, props.context.units, props.value.unit, props.context.game).value;
}

export function fillFraction(value: number, range: Range): number {
  const span = range.max - range.min;
  return clamp01((value - range.min) / (span === 0 ? 1 : span));
}

function header(root: HTMLElement, props: RendererProps, id: string, showValue: boolean) {
  const row = element("div", "r-header", root);
  const label = out("span", "r-label", row);
  label.set(widgetLabel(props, id));
  label.colour(props.style.labelColor);
  const value = out("span", "r-header-value", row);
  value.show(showValue);
  value.colour(props.style.valueColor);
  const size = `${readable(Math.min(props.height * 0.3, 22))}px`;
  row.style.setProperty("font-size", size);
  return value;
}

function barView(root: HTMLElement, props: RendererProps): WidgetView {
  const id = channelOf(props);
  const vertical = choiceOption(props, "orientation", ["horizontal", "vertical"] as const, "horizontal") === "vertical";
  const segments = Math.round(numberOption(props, "segments", 0, 0, 60));
  const showValue = boolOption(props, "showValue", true);
  const range = valueRange(props, id);
  const read = channelReader(props.store, id, props.behaviour.smoothing);
  const format = channelFormatter(props, id);
  root.classList.add("r-bar", vertical ? "r-vertical" : "r-horizontal");
  const headerValue = header(root, props, id, showValue);
  const track = element("div", "r-track", root);
  track.style.setProperty("background-color", colourOption(props, "trackColor", "$track"));
  const fill = out("div", "r-fill", track);
  fill.colour(colourOption(props, "color", "$green"));
  if (segments > 1)
    for (let at = 1; at < segments; ++at) {
      const divider = element("div", "r-divider", track);
      divider.style.setProperty(vertical ? "bottom" : "left", `${(at / segments) * 100}%`);
    }
  return {
    draw() {
      const raw = read();
      let fraction = fillFraction(displayValue(props, id, raw), range);
      if (!Number.isFinite(raw)) fraction = 0;
      if (segments > 1) fraction = Math.round(fraction * segments) / segments;
      fill.fill(fraction);
      if (showValue) {
        const formatted = format(raw);
        headerValue.set(formatted.unit === "" ? formatted.text : `${formatted.text} ${formatted.unit}`);
      }
    },
  };
}

const kSvg = "http://www.w3.org/2000/svg";

function svgElement(parent: Element, tag: string, attributes: Record<string, string | number>): SVGElement {
  const node = parent.ownerDocument.createElementNS(kSvg, tag) as SVGElement;
  for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, String(value));
  parent.appendChild(node);
  return node;
}

function polar(degrees: number, radius: number): [number, number] {
  const radians = ((degrees - 90) * Math.PI) / 180;
  return [50 + radius * Math.cos(radians), 50 + radius * Math.sin(radians)];
}

// An arc path from `start` to `end` degrees, clockwise from the top.
export function arcPath(start: number, end: number, radius: number): string {
  if (end - start >= 359.99) return `M ${50} ${50 - radius} A ${radius} ${radius} 0 1 1 ${49.99} ${50 - radius}`;
  const [x1, y1] = polar(start, radius);
  const [x2, y2] = polar(end, radius);
  return `M ${x1.toFixed(3)} ${y1.toFixed(3)} A ${radius} ${radius} 0 ${end - start > 180 ? 1 : 0} 1 ${x2.toFixed(3)} ${y2.toFixed(3)}`;
}

function gaugeView(root: HTMLElement, props: RendererProps): WidgetView {
  const id = channelOf(props);
  const ring = boolOption(props, "ring", false);
  const sweep = ring ? 360 : choiceOption(props, "arc", [180, 240, 270] as const, 240);
  const start = ring ? 0 : -sweep / 2;
  const range = valueRange(props, id);
  const redFrom = optionalNumber(props, "redFrom");
  const ticks = ring ? 0 : Math.round(numberOption(props, "ticks", 10, 0, 40));
  const colour = colourOption(props, "color", "$green");
  const read = channelReader(props.store, id, props.behaviour.smoothing);
  const format = channelFormatter(props, id);
  root.classList.add("r-gauge");
  const svg = svgElement(root, "svg", { viewBox: "0 0 100 100", class: "r-gauge-svg" });
  const arc = { fill: "none", "stroke-width": 7, "stroke-linecap": "round" };
  svgElement(svg, "path", { ...arc, d: arcPath(start, start + sweep, 40), stroke: colourOption(props, "trackColor", "$track") });
  if (redFrom !== undefined && !ring) {
    const from = start + fillFraction(redFrom, range) * sweep;
    if (from < start + sweep) svgElement(svg, "path", { ...arc, d: arcPath(from, start + sweep, 40), stroke: props.palette.red, opacity: 0.35 });
  }
  // The ticks are one path: a gauge repaints on every new value, and each element it holds
  // is one more object for the browser to walk on every frame.
  const tickMarks: string[] = [];
  for (let at = 0; at <= ticks && ticks > 0; ++at) {
    const angle = start + (sweep * at) / ticks;
    const [x1, y1] = polar(angle, 31);
    const [x2, y2] = polar(angle, 34);
    tickMarks.push(`M ${x1.toFixed(3)} ${y1.toFixed(3)} L ${x2.toFixed(3)} ${y2.toFixed(3)}`);
  }
  if (tickMarks.length > 0) svgElement(svg, "path", { d: tickMarks.join(" "), fill: "none", stroke: props.palette.tick, "stroke-width": 1 });
  // The value arc is the whole sweep, shown up to the fraction by its dash pattern, so a new
  // value repaints without a new geometry.
  const valueArc = svgElement(svg, "path", { ...arc, d: arcPath(start, start + sweep, 40), stroke: colour, pathLength: 1000 });
  const centre = element("div", "r-gauge-centre", root);
  const value = out("div", "r-value", centre);
  value.style("font-size", `${fontPx(props, 0.22, 0.22)}px`);
  const unit = out("div", "r-unit", centre);
  unit.colour(props.style.labelColor);
  const label = out("div", "r-label", centre);
  label.set(widgetLabel(props, id));
  label.colour(props.style.labelColor);
  let lastDash = "";
  let lastStroke = colour;
  return {
    draw() {
      const raw = read();
      const shown = displayValue(props, id, raw);
      const fraction = Number.isFinite(shown) ? fillFraction(shown, range) : 0;
      const dash = fraction <= 0 ? "0 1000" : `${Math.max(1, Math.round(fraction * 1000))} 1000`;
      if (dash !== lastDash) {
        lastDash = dash;
        valueArc.style.setProperty("stroke-dasharray", dash);
        valueArc.style.setProperty("opacity", fraction <= 0 ? "0" : "1");
      }
      const stroke = redFrom !== undefined && shown >= redFrom ? props.palette.red : colour;
      if (stroke !== lastStroke) {
        lastStroke = stroke;
        valueArc.setAttribute("stroke", stroke);
      }
      const formatted = format(raw);
      value.set(formatted.text);
      unit.set(formatted.unit);
      value.colour(valueColour(props, props.style.valueColor));
    },
  };
}

function ledView(root: HTMLElement, props: RendererProps): WidgetView {
  const id = channelOf(props);
  const threshold = choiceOption(props, "mode", ["bool", "threshold"] as const, "bool") === "threshold" ? numberOption(props, "threshold", 0) : 0.5;
  const flash = boolOption(props, "flash", false);
  const onColour = colourOption(props, "onColor", "$green");
  const offColour = dimmed(colourOption(props, "offColor", "$off"), props);
  const shape = choiceOption(props, "shape", ["circle", "square", "pill"] as const, "circle");
  root.classList.add("r-led");
  const lamp = out("div", `r-lamp r-lamp-${shape}`, root);
  const side = Math.max(4, Math.min(props.width * (shape === "pill" ? 0.45 : 0.6), props.height * 0.6));
  lamp.style("width", `${shape === "pill" ? side * 2 : side}px`);
  lamp.style("height", `${side}px`);
  const label = out("div", "r-label", root);
  label.set(widgetLabel(props, id));
  label.colour(props.style.labelColor);
  return {
    draw(now) {
      const raw = props.store.readId(id);
      const lit = Number.isFinite(raw) && raw >= threshold && (!flash || blinkOn(now, 120));
      lamp.style("background-color", lit ? onColour : offColour);
      lamp.style("box-shadow", lit ? `0 0 14px ${onColour}` : "none");
    },
  };
}

function statusView(root: HTMLElement, props: RendererProps): WidgetView {
  const id = channelOf(props);
  const channel = channelById(id);
  const format = channelFormatter(props, id);
  const upper = widgetLabel(props, id).toUpperCase();
  const onText = textOption(props, "onText", "") || upper;
  const offText = textOption(props, "offText", "") || upper;
  const onColour = colourOption(props, "onColor", "$amber");
  const offColour = colourOption(props, "offColor", "$tick");
  const onBackground = colourOption(props, "onBackground", "");
  root.classList.add("r-status");
  const box = new Out(root);
  const text = out("div", "r-status-text", root);
  text.style("font-size", `${fontPx(props, 0.52, 0.16)}px`);
  return {
    draw() {
      const raw = props.store.readId(id);
      let lit: boolean;
      if (channel?.kind === "bool") {
        lit = raw >= 0.5;
        text.set(Number.isFinite(raw) ? (lit ? onText : offText) : kDash);
      } else {
        lit = Number.isFinite(raw) && raw > 0;
        text.set(format(raw).text);
      }
      text.colour(props.frame.ruleText ?? (lit ? onColour : offColour));
      box.style("background-color", lit && onBackground !== "" ? onBackground : "transparent");
    },
  };
}

registerRenderer("number", numberView);
registerRenderer("bar", barView);
registerRenderer("gauge", gaugeView);
registerRenderer("led", ledView);
registerRenderer("status", statusView);
