// A widget's resolved style, value options and behaviour: defaults with the theme's colours,
// the catalogue entry's defaults, the frame rule, then the node's own fields.
import type { WidgetDef } from "../dashboard/catalogue/types";
import type { WidgetNode } from "../dashboard/document/types";
import { channelById } from "../registry";
import { kDefaultValueOptions, type ValueOptions } from "./format";
import { frameColour, kChannelGroupCategories, resolveColour, type AppliedTheme } from "./themes";

export interface ResolvedStyle {
  fontFamily: string;
  fontSize: number | null;
  fontWeight: number | string;
  letterSpacing: number;
  lineHeight: number;
  textAlign: string;
  textTransform: string;
  textColor: string;
  valueColor: string;
  labelColor: string;
  background: string;
  backgroundOpacity: number;
  borderColor: string;
  borderWidth: number;
  borderRadius: number;
  shadow: number;
  glow: number;
  glowColor: string;
  padding: number;
  opacity: number;
}

export type RefreshHz = 60 | 30 | 15 | 10 | 4 | 1;

export interface Behaviour {
  smoothing: "off" | "low" | "medium" | "high";
  animation: "none" | "smooth";
  refreshHz: RefreshHz;
  unavailable: "dash" | "hide" | "placeholder";
  placeholderText: string;
}

export const kDefaultBehaviour: Readonly<Behaviour> = { smoothing: "off", animation: "none", refreshHz: 60, unavailable: "dash", placeholderText: "" };

const kColourKeys = ["textColor", "valueColor", "labelColor", "background", "borderColor", "glowColor"] as const;

export function defaultStyle(theme: AppliedTheme): ResolvedStyle {
  const palette = theme.palette;
  return {
    fontFamily: "Barlow Condensed",
    fontSize: null,
    fontWeight: 600,
    letterSpacing: 0,
    lineHeight: 1,
    textAlign: "center",
    textTransform: "none",
    textColor: palette.text,
    valueColor: palette.value,
    labelColor: palette.label,
    background: palette.panel,
    backgroundOpacity: 1,
    borderColor: palette.border,
    borderWidth: 1,
    borderRadius: theme.preset.radius,
    shadow: 0,
    glow: 0,
    glowColor: palette.accent,
    padding: 10,
    opacity: 1,
  };
}

// Values of the wrong type keep the default, so a stored document cannot put an object where a
// number or a text is drawn.
function merge<T extends object>(into: T, from: Readonly<Record<string, unknown>> | undefined): void {
  if (!from) return;
  const target = into as Record<string, unknown>;
  for (const [key, value] of Object.entries(from)) {
    if (!Object.prototype.hasOwnProperty.call(target, key)) continue;
    const current = target[key];
    if (value === null) {
      if (current === null || key === "fontSize" || key === "decimals") target[key] = null;
      continue;
    }
    const expected = current === null ? "number" : typeof current;
    if (typeof value === expected || (key === "fontWeight" && (typeof value === "number" || typeof value === "string"))) {
      if (typeof value === "number" && !Number.isFinite(value)) continue;
      target[key] = value;
    }
  }
}

// The channel whose registry category names the widget's data group.
function groupChannel(def: WidgetDef, node: WidgetNode): string | undefined {
  const channel = node.config.channel ?? def.defaultConfig.channel;
  if (typeof channel === "string" && channel !== "") return channel;
  const channels = node.config.channels ?? def.defaultConfig.channels;
  if (Array.isArray(channels) && typeof channels[0] === "string") return channels[0];
  return def.requiredChannels[0];
}

export function dataGroup(def: WidgetDef, node: WidgetNode): string {
  if (!kChannelGroupCategories.has(def.category)) return def.category;
  const id = groupChannel(def, node);
  return (id === undefined ? undefined : channelById(id)?.category) ?? def.category;
}

export function resolveStyle(node: WidgetNode, def: WidgetDef | undefined, theme: AppliedTheme): ResolvedStyle {
  const style = defaultStyle(theme);
  merge(style, def?.defaultStyle);
  if (def) {
    const frame = frameColour(theme, def.category, dataGroup(def, node));
    if (frame !== undefined) {
      style.borderColor = frame;
      style.borderWidth = theme.frame.width;
    }
  }
  merge(style, node.style);
  for (const key of kColourKeys) style[key] = resolveColour(style[key], theme.palette);
  return style;
}

export function resolveValueOptions(node: WidgetNode): ValueOptions {
  const options: ValueOptions = { ...kDefaultValueOptions };
  merge(options, node.value);
  return options;
}

const kRefresh: readonly number[] = [60, 30, 15, 10, 4, 1];

export function resolveBehaviour(node: WidgetNode): Behaviour {
  const behaviour: Behaviour = { ...kDefaultBehaviour };
  const from = node.behavior;
  if (from.smoothing === "low" || from.smoothing === "medium" || from.smoothing === "high" || from.smoothing === "off") behaviour.smoothing = from.smoothing;
  if (from.animation === "smooth") behaviour.animation = "smooth";
  if (typeof from.refreshHz === "number" && kRefresh.includes(from.refreshHz)) behaviour.refreshHz = from.refreshHz as RefreshHz;
  if (from.unavailable === "hide" || from.unavailable === "placeholder") behaviour.unavailable = from.unavailable;
  if (typeof from.placeholderText === "string") behaviour.placeholderText = from.placeholderText;
  return behaviour;
}
