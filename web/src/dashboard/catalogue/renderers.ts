// The renderers every widget type names: the option keys that hold channel ids, the editor
// sections they show and their option fields. The drawing code joins these entries in
// src/viewer/renderers.
import { kPanelFields } from "./fields_panels";
import { kValueFields } from "./fields_values";
import type { OptionField } from "./fields";
import type { RendererId } from "./types";

export type ChannelKey = "channel" | "channels";

export interface RendererDef {
  id: RendererId;
  channelKeys: readonly ChannelKey[];
  // The editor shows the typography section (font, size, weight, spacing, alignment, case).
  typography: boolean;
  // The editor shows the value-format section (unit, decimals, prefix, suffix, label).
  valueSection: boolean;
  fields: readonly OptionField[];
}

const kChannel: readonly ChannelKey[] = ["channel"];
const kChannels: readonly ChannelKey[] = ["channels"];
const kNone: readonly ChannelKey[] = [];

// id, channel keys, typography, value section.
const kTable: readonly (readonly [RendererId, readonly ChannelKey[], boolean, boolean])[] = [
  ["number", kChannel, true, true],
  ["bar", kChannel, true, true],
  ["gauge", kChannel, true, true],
  ["led", kChannel, false, true],
  ["status", kChannel, true, false],
  ["sparkline", kChannel, false, true],
  ["timeGraph", kChannels, false, false],
  ["gear", kNone, true, false],
  ["rpmBar", kNone, false, false],
  ["shiftLights", kNone, false, false],
  ["lapCounter", kNone, true, true],
  ["position", kNone, true, true],
  ["flag", kChannel, true, false],
  ["revAlert", kNone, true, false],
  ["deltaNumber", kChannel, true, true],
  ["deltaBar", kNone, true, true],
  ["deltaGraph", kNone, false, false],
  ["pedals", kNone, false, false],
  ["throttleBrake", kNone, false, false],
  ["steering", kChannel, false, false],
  ["fourCorner", kChannels, false, true],
  ["pressureTarget", kNone, false, false],
  ["tower", kNone, false, false],
  ["radar", kNone, false, false],
  ["carIdentity", kNone, false, false],
  ["weatherRadar", kNone, false, false],
  ["tyreBars", kNone, false, false],
  ["gg", kNone, false, false],
  ["trackMap", kNone, false, false],
  ["lapTable", kNone, false, false],
  ["sectorTable", kNone, false, false],
  ["fuelHistory", kNone, false, false],
  ["gearRatios", kNone, false, false],
  ["text", kNone, true, false],
  ["rect", kNone, false, false],
  ["line", kNone, false, false],
  ["divider", kNone, false, false],
  ["icon", kNone, false, false],
  ["image", kNone, false, false],
  ["spacer", kNone, false, false],
  ["group", kNone, false, false],
];

export const kRenderers: readonly RendererDef[] = kTable.map(([id, channelKeys, typography, valueSection]) => ({
  id,
  channelKeys,
  typography,
  valueSection,
  fields: kValueFields[id] ?? kPanelFields[id] ?? [],
}));

const byId = new Map<string, RendererDef>(kRenderers.map((renderer) => [renderer.id, renderer]));

export function rendererById(id: string): RendererDef | undefined {
  return byId.get(id);
}

// The default an option takes when neither the node nor the catalogue entry sets it.
export function fieldDefault(renderer: RendererDef | undefined, key: string): unknown {
  return renderer?.fields.find((field) => field.key === key)?.default;
}
