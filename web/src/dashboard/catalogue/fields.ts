// Builders of the option fields a renderer declares for the editor's properties panel.
import type { Pair } from "../../i18n/names";
import type { ChannelKind } from "../../registry";

export type FieldType = "channel" | "channels" | "color" | "colors" | "number" | "select" | "bool" | "text" | "textarea" | "image";

export interface FieldChoice {
  value: string | number;
  label: Pair;
}

// The field shows only while option `key` (the node's value, else the catalogue default) is one
// of `values`.
export interface FieldWhen {
  key: string;
  values: readonly unknown[];
}

export interface OptionField {
  key: string;
  label: Pair;
  type: FieldType;
  // What the renderer uses when neither the node nor the catalogue entry sets the option;
  // undefined means none (a number left empty, no colour).
  default?: unknown;
  kinds?: readonly ChannelKind[];
  maxItems?: number;
  min?: number;
  max?: number;
  step?: number;
  options?: readonly FieldChoice[];
  when?: FieldWhen;
}

type Extra = Partial<Omit<OptionField, "key" | "label" | "type">>;

export function pair(en: string, pt: string): Pair {
  return { en, pt };
}

export function field(key: string, label: Pair, type: FieldType, extra: Extra = {}): OptionField {
  return { key, label, type, ...extra };
}

export function numberField(key: string, label: Pair, fallback: number | undefined, range: [number, number, number?] | [] = [], extra: Extra = {}): OptionField {
  const [min, max, step] = range;
  const bounds = min === undefined || max === undefined ? {} : { min, max, step: step ?? 1 };
  return field(key, label, "number", { default: fallback, ...bounds, ...extra });
}

export function selectField(key: string, label: Pair, choices: readonly (readonly [string | number, string, string])[], fallback: string | number, extra: Extra = {}): OptionField {
  return field(key, label, "select", {
    default: fallback,
    options: choices.map(([value, en, pt]) => ({ value, label: pair(en, pt) })),
    ...extra,
  });
}

export function colourField(key: string, label: Pair, fallback: string | undefined, extra: Extra = {}): OptionField {
  return field(key, label, "color", { default: fallback, ...extra });
}

export function coloursField(key: string, label: Pair, fallback: readonly string[] | undefined, maxItems: number, extra: Extra = {}): OptionField {
  return field(key, label, "colors", { default: fallback, maxItems, ...extra });
}

export function boolField(key: string, label: Pair, fallback: boolean, extra: Extra = {}): OptionField {
  return field(key, label, "bool", { default: fallback, ...extra });
}

export function when(key: string, ...values: unknown[]): { when: FieldWhen } {
  return { when: { key, values } };
}

// Labels several renderers share.
export const kLabels = {
  channel: pair("Channel", "Canal"),
  channels: pair("Channels", "Canais"),
  color: pair("Colour", "Cor"),
  colors: pair("Colours", "Cores"),
  trackColor: pair("Track colour", "Cor do trilho"),
  showValue: pair("Show value", "Mostrar valor"),
  orientation: pair("Orientation", "Orientação"),
  minAuto: pair("Minimum (display unit, empty = auto)", "Mínimo (unidade exibida, vazio = automático)"),
  maxAuto: pair("Maximum (display unit, empty = auto)", "Máximo (unidade exibida, vazio = automático)"),
  segments: pair("Segments (0 = smooth)", "Segmentos (0 = contínuo)"),
  fasterColor: pair("Faster colour", "Cor mais rápido"),
  slowerColor: pair("Slower colour", "Cor mais lento"),
  onColor: pair("On colour", "Cor ligado"),
  offColor: pair("Off colour", "Cor desligado"),
  shape: pair("Shape", "Forma"),
  mode: pair("Mode", "Modo"),
  min: pair("Minimum", "Mínimo"),
  max: pair("Maximum", "Máximo"),
  low: pair("Low", "Baixo"),
  high: pair("High", "Alto"),
  range: pair("Range (± seconds)", "Faixa (± segundos)"),
  lineWidth: pair("Line width", "Espessura da linha"),
} as const;

export const kOrientations = [
  ["horizontal", "Horizontal", "Horizontal"],
  ["vertical", "Vertical", "Vertical"],
] as const;
