// What the Data section shows of a renderer's option fields: which fields are shown (`when`),
// the value each shows (the node's option, else the entry's default), the " (°C)" on the
// temperature bounds, and the main channel the Value section and new rules use.
import { type OptionField, type WidgetDef, widgetChannels } from "../../../dashboard/catalogue";
import type { WidgetNode } from "../../../dashboard/document/types";
import { channelById } from "../../../registry";

const has = (options: object, key: string) => Object.prototype.hasOwnProperty.call(options, key);

// The node's option, else the catalogue entry's default, else the field's.
export function shownOption(node: WidgetNode, entry: WidgetDef, key: string, field?: OptionField): unknown {
  if (has(node.config, key) && node.config[key] !== null && node.config[key] !== undefined) return node.config[key];
  if (has(entry.defaultConfig, key)) return entry.defaultConfig[key];
  return field?.default;
}

export function fieldShown(field: OptionField, node: WidgetNode, entry: WidgetDef): boolean {
  if (field.when === undefined) return true;
  const current = shownOption(node, entry, field.when.key);
  return field.when.values.includes(current);
}

const kCelsiusFields = new Set(["min", "max", "low", "high"]);

export function celsiusBounds(node: WidgetNode, entry: WidgetDef): boolean {
  if (entry.renderer === "tyreBars") return true;
  if (entry.renderer !== "fourCorner") return false;
  const mode = shownOption(node, entry, "mode");
  if (mode === "temperature" || mode === "brakeTemp") return true;
  if (mode !== "custom") return false;
  const channels = shownOption(node, entry, "channels");
  return Array.isArray(channels) && channels.some((id) => typeof id === "string" && channelById(id)?.unit === "°C");
}

export function fieldLabelSuffix(field: OptionField, node: WidgetNode, entry: WidgetDef): string {
  return kCelsiusFields.has(field.key) && celsiusBounds(node, entry) ? " (°C)" : "";
}

// The node's `channel` option when it is a text, else the first channel the widget reads.
export function mainChannelOf(node: WidgetNode, entry: WidgetDef): string | undefined {
  const own = node.config.channel;
  if (typeof own === "string" && own !== "") return own;
  return widgetChannels(entry, node).channels[0];
}

// The select's chosen option: the option whose value equals the shown one (a list compared as
// its "," join), else the shown text itself.
export function selectText(value: unknown): string {
  if (Array.isArray(value)) return value.join(",");
  return value === undefined || value === null ? "" : String(value);
}

export function selectValue(field: OptionField, text: string): unknown {
  const found = field.options?.find((option) => selectText(option.value) === text);
  return found ? found.value : text;
}

export const kDefaultMaxChannels = 4;
export const kDefaultMaxColours = 6;
export const kAddedChannel = "vehicle.speed";
export const kFirstColour = "#2fd46b";

export function withAddedColour(list: readonly string[]): string[] {
  return [...list, list[list.length - 1] ?? kFirstColour];
}

// The Value section's unit choices by the registry unit of the main channel.
const kAngle = [
  ["deg", "°"],
  ["rad", "rad"],
] as const;
const kUnitChoices: Readonly<Record<string, readonly (readonly [string, string])[]>> = {
  "m/s": [
    ["kmh", "km/h"],
    ["mph", "mph"],
    ["ms", "m/s"],
  ],
  "°C": [
    ["c", "°C"],
    ["f", "°F"],
  ],
  rad: kAngle,
  "rad/s": kAngle,
  m: [
    ["mm", "mm"],
    ["m", "m"],
  ],
  ratio: [
    ["pct", "%"],
    ["ratio", "ratio"],
  ],
  kPa: [
    ["psi", "psi"],
    ["bar", "bar"],
    ["kpa", "kPa"],
  ],
};

export function unitChoices(channelId: string | undefined): readonly (readonly [string, string])[] {
  const unit = channelId === undefined ? undefined : channelById(channelId)?.unit;
  return unit !== undefined && has(kUnitChoices, unit) ? (kUnitChoices[unit] as readonly (readonly [string, string])[]) : [];
}
