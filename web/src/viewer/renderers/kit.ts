// Helpers every renderer uses: options with their defaults, cached DOM writes, text sizes,
// value formatting for the widget and canvases at the device pixel ratio.
import { fieldDefault } from "../../dashboard/catalogue/renderers";
import { channelById } from "../../registry";
import { channelLabel } from "../channel_text";
import { enumTranslator } from "../enum_text";
import { formatChannelValue, type Formatted } from "../format";
import { withAlpha } from "../ramp";
import type { RendererProps } from "../renderer";
import { resolveColour } from "../themes";
import { readable } from "../readable";

export function option(props: RendererProps, key: string): unknown {
  const own = props.config[key];
  return own === undefined ? fieldDefault(props.def, key) : own;
}

// A finite number (strings with a comma or point accepted), clamped; else the fallback.
export function numberOption(props: RendererProps, key: string, fallback: number, min = -Infinity, max = Infinity): number {
  const value = option(props, key);
  const number = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value.replace(",", ".")) : Number.NaN;
  if (!Number.isFinite(number)) return fallback;
  return Math.min(max, Math.max(min, number));
}

// An optional number: undefined when left empty.
export function optionalNumber(props: RendererProps, key: string): number | undefined {
  const value = numberOption(props, key, Number.NaN);
  return Number.isFinite(value) ? value : undefined;
}

export function boolOption(props: RendererProps, key: string, fallback: boolean): boolean {
  const value = option(props, key);
  return typeof value === "boolean" ? value : fallback;
}

export function textOption(props: RendererProps, key: string, fallback: string): string {
  const value = option(props, key);
  return typeof value === "string" ? value : typeof value === "number" ? String(value) : fallback;
}

export function choiceOption<T extends string | number>(props: RendererProps, key: string, choices: readonly T[], fallback: T): T {
  const value = option(props, key);
  return choices.includes(value as T) ? (value as T) : fallback;
}

export function colourOption(props: RendererProps, key: string, fallback: string): string {
  const value = option(props, key);
  const colour = typeof value === "string" && value !== "" ? value : fallback;
  return resolveColour(colour, props.palette);
}

export function coloursOption(props: RendererProps, key: string, fallback: readonly string[], maxItems: number): string[] {
  const value = option(props, key);
  const list = Array.isArray(value) && value.length > 0 && value.every((item) => typeof item === "string") ? (value as string[]) : fallback;
  return list.slice(0, maxItems).map((colour) => resolveColour(colour, props.palette));
}

export function element<K extends keyof HTMLElementTagNameMap>(tag: K, className: string, parent: HTMLElement): HTMLElementTagNameMap[K] {
  const node = parent.ownerDocument.createElement(tag);
  node.className = className;
  parent.appendChild(node);
  return node;
}

// One element's text and single style properties, written only when they change.
export class Out {
  private text: string | undefined;
  private textNode: Text | undefined;
  private readonly styles = new Map<string, string>();

  constructor(readonly node: HTMLElement) {}

  // The text goes into one Text node kept for the element's life: a changed value updates
  // that node's data instead of replacing it, so the browser keeps its layout object.
  set(text: string): void {
    if (text === this.text) return;
    this.text = text;
    this.textNode ??= this.node.appendChild(this.node.ownerDocument.createTextNode(""));
    this.textNode.data = text;
  }

  style(property: string, value: string): void {
    if (this.styles.get(property) === value) return;
    this.styles.set(property, value);
    this.node.style.setProperty(property, value);
  }

  colour(value: string): void {
    this.style("color", value);
  }

  // A data attribute (tests and styles read it), written when it changes.
  data(name: string, value: string): void {
    if (this.styles.get(`data-${name}`) === value) return;
    this.styles.set(`data-${name}`, value);
    this.node.dataset[name] = value;
  }

  // A fill of `fraction` of its full-size element: where its background's colour stops.
  // Only a repaint: no layout, and the painted area (which the compositor's layers are built
  // from) keeps its bounds.
  fill(fraction: number): void {
    this.style("--fill", `${(clamp01(fraction) * 100).toFixed(2)}%`);
  }

  show(shown: boolean): void {
    this.style("display", shown ? "" : "none");
  }
}

export function out<K extends keyof HTMLElementTagNameMap>(tag: K, className: string, parent: HTMLElement): Out {
  return new Out(element(tag, className, parent));
}

// A text size from the box: the style's `fontSize` when set, else the smaller of the two
// fractions of the box's height and width.
export function fontPx(props: RendererProps, ofHeight: number, ofWidth: number, scale = 1): number {
  if (typeof props.style.fontSize === "number" && props.style.fontSize > 0) return props.style.fontSize;
  return Math.max(1, Math.min(props.height * ofHeight, props.width * ofWidth) * scale);
}

// A line of value and unit aligned by the style's `textAlign`.
export function alignLine(line: HTMLElement, props: RendererProps): void {
  const align = props.style.textAlign;
  line.style.setProperty("text-align", align === "left" || align === "right" ? align : "center");
}

// A label above a value and its unit, the value `size` pixels high.
export function stackedValue(root: HTMLElement, props: RendererProps, label: string, size: number): { value: Out; unit: Out } {
  root.classList.add("r-number", "r-number-stacked");
  const labelOut = out("div", "r-label", root);
  labelOut.set(label);
  labelOut.colour(props.style.labelColor);
  labelOut.style("font-size", `${readable(Math.min(props.height * 0.16, size * 0.32))}px`);
  const line = element("div", "r-value-line", root);
  alignLine(line, props);
  const value = out("span", "r-value", line);
  const unit = out("span", "r-unit", line);
  value.style("font-size", `${size}px`);
  unit.style("font-size", `${readable(size * 0.35)}px`);
  unit.colour(props.style.labelColor);
  return { value, unit };
}

export function channelFormatter(props: RendererProps, id: string): (raw: number) => Formatted {
  const channel = channelById(id);
  const context = {
    units: props.context.units,
    lang: props.context.lang,
    translate: enumTranslator(props.context.lang),
    source: props.store,
    game: props.context.game,
  };
  return (raw) => formatChannelValue(channel, raw, props.value, context);
}

// The value option `label`, else the channel's label (or `fallback`); "" with `hideLabel`.
export function widgetLabel(props: RendererProps, id: string | undefined, fallback?: { en: string; pt: string }): string {
  if (props.value.hideLabel) return "";
  if (props.value.label !== "") return props.value.label;
  const pt = props.context.lang.startsWith("pt");
  if (fallback) return pt ? fallback.pt : fallback.en;
  const channel = id === undefined ? undefined : channelById(id);
  return channel ? channelLabel(channel, props.context.lang, props.context.game) : "";
}

export function pick(props: RendererProps, en: string, pt: string): string {
  return props.context.lang.startsWith("pt") ? pt : en;
}

// True during the first half of each period of `periodMs` × 2.
export function blinkOn(now: number, periodMs: number): boolean {
  return Math.floor(now / periodMs) % 2 === 0;
}

export interface SizedCanvas {
  canvas: HTMLCanvasElement;
  context: CanvasRenderingContext2D | null;
  width: number;
  height: number;
}

// A canvas the size of the box at the device pixel ratio (at most 2), drawn in box pixels.
export function sizedCanvas(parent: HTMLElement, width: number, height: number): SizedCanvas {
  const canvas = element("canvas", "w-canvas", parent);
  const ratio = Math.min(2, Math.max(1, parent.ownerDocument.defaultView?.devicePixelRatio ?? 1));
  canvas.width = Math.max(1, Math.round(width * ratio));
  canvas.height = Math.max(1, Math.round(height * ratio));
  const context = canvas.getContext("2d");
  context?.scale(ratio, ratio);
  return { canvas, context, width, height };
}

export function clamp01(value: number): number {
  return Math.min(1, Math.max(0, value));
}

// A colour mixed into the widget's background opacity: unlit LEDs and segments.
export function dimmed(colour: string, props: RendererProps): string {
  const opacity = clamp01(props.style.backgroundOpacity * props.context.bgScale);
  return withAlpha(colour, opacity);
}
