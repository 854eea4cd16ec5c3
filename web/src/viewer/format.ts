// A channel's value as the widgets show it: the text and its unit, by the channel's kind, the
// time forms, the gear letters and the display unit with its automatic decimals.
import { carDisplayName, trackDisplayName } from "../i18n/names";
import type { ChannelDef } from "../registry";
import { channelText } from "./channel_text";
import type { EnumTranslator } from "./enum_text";
import { dayTimeText, durationText, kDash, lapTimeText, signedSeconds } from "./time_text";
import { convertUnit, type Units } from "./units";

export interface ValueOptions {
  unit: string;
  decimals: number | null;
  prefix: string;
  suffix: string;
  hideLabel: boolean;
  hideUnit: boolean;
  label: string;
}

export const kDefaultValueOptions: Readonly<ValueOptions> = {
  unit: "",
  decimals: null,
  prefix: "",
  suffix: "",
  hideLabel: false,
  hideUnit: false,
  label: "",
};

export interface Formatted {
  text: string;
  unit: string;
}

// What formatting reads besides the value: texts, the in-gear flag and the document's game.
export interface FormatSource {
  text(id: string): string | undefined;
  readId(id: string): number;
}

export interface FormatContext {
  units: Units;
  lang: string;
  translate: EnumTranslator;
  source: FormatSource;
  game: string;
}

function textValue(channel: ChannelDef, raw: string | undefined, lang: string): string {
  if (raw === undefined || raw === "") return kDash;
  const language = lang.startsWith("pt") ? "pt-BR" : "en";
  if (channel.id === "session.trackName") return trackDisplayName(raw, language);
  if (channel.id === "vehicle.carName") return carDisplayName(trackDisplayName(raw, language), language);
  return raw;
}

const kNoDecimals = new Set(["km/h", "mph", "rpm", "°C", "°F", "mm", "%", "Hz", "kPa"]);
const kOneDecimal = new Set(["°", "°/s", "L", "kg", "laps", "m/s", "psi"]);
const kTwoDecimals = new Set(["bar", "G", "s/s"]);

export function automaticDecimals(channel: ChannelDef, unit: string): number {
  if (channel.kind === "enum" || channel.kind === "bool") return 0;
  if (channel.unit === "L") return 1;
  if (kNoDecimals.has(unit)) return 0;
  if (kOneDecimal.has(unit)) return 1;
  if (kTwoDecimals.has(unit)) return 2;
  return channel.id.startsWith("transmission.gearRatio") || channel.id.startsWith("motion.") ? 3 : 0;
}

function chosenDecimals(options: Pick<ValueOptions, "decimals">, automatic: number): number {
  const decimals = options.decimals;
  if (typeof decimals !== "number" || !Number.isFinite(decimals)) return automatic;
  return Math.min(6, Math.max(0, Math.trunc(decimals)));
}

function isDuration(id: string): boolean {
  return id.startsWith("replay.") || id.includes("Duration");
}

function gearText(value: number, source: FormatSource): string {
  const gear = Math.round(value);
  if (gear !== 0) return String(gear);
  return source.readId("flags.inGear") >= 0.5 ? "R" : "N";
}

// Steps 1 to 8: the bare text and unit before prefix, suffix and `hideUnit`.
function bareText(channel: ChannelDef | undefined, raw: number, options: ValueOptions, context: FormatContext): Formatted {
  if (!channel) return { text: kDash, unit: "" };
  if (channel.kind === "text") return { text: textValue(channel, context.source.text(channel.id), context.lang), unit: "" };
  // A missing value keeps the unit the widget shows its values in, the value option's own
  // unit included.
  if (!Number.isFinite(raw)) return { text: kDash, unit: convertUnit(channel, 0, context.units, options.unit, context.game).unit };
  if (channel.kind === "bool") return { text: raw >= 0.5 ? "ON" : "OFF", unit: "" };
  if (channel.kind === "enum") {
    const label = channel.enumLabels[Math.round(raw)];
    return { text: label === undefined ? String(Math.round(raw)) : channelText(context.translate(label), context.game), unit: "" };
  }
  if (channel.id === "session.dayProgression") return { text: dayTimeText(raw), unit: "" };
  if (channel.unit === "ms" || channel.kind === "time") {
    if (isDuration(channel.id)) return { text: durationText(raw), unit: "" };
    if (channel.kind === "time") return { text: lapTimeText(raw), unit: "" };
    return { text: signedSeconds(raw / 1000, chosenDecimals(options, 3)), unit: "s" };
  }
  if (channel.id === "transmission.gear" || channel.id === "transmission.suggestedGear") return { text: gearText(raw, context.source), unit: "" };
  const converted = convertUnit(channel, raw, context.units, options.unit, context.game);
  const decimals = chosenDecimals(options, automaticDecimals(channel, converted.unit));
  return { text: fixedText(converted.value, decimals), unit: converted.unit };
}

// `value` with `decimals` decimals; a small negative value that rounds to "-0" (or "-0.0")
// is shown as zero.
export function fixedText(value: number, decimals: number): string {
  const text = value.toFixed(decimals);
  return Number(text) === 0 ? text.replace("-", "") : text;
}

export function formatChannelValue(channel: ChannelDef | undefined, raw: number, options: ValueOptions, context: FormatContext): Formatted {
  const bare = bareText(channel, raw, options, context);
  if (channel?.kind === "text") return bare;
  const text = bare.text === kDash ? kDash : options.prefix + bare.text + options.suffix;
  return { text, unit: options.hideUnit ? "" : bare.unit };
}
