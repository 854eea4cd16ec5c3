// One widget type per registry channel that no hand-made number, LED or status type already
// shows as its default channel: "ch:" + the channel id.
import type { ChannelDef } from "../../registry";
import type { Category } from "./categories";
import type { WidgetDef } from "./types";

const kOwnCategories = new Set<string>([
  "Motion",
  "Vehicle",
  "Speed",
  "RPM",
  "Engine",
  "Fuel",
  "Tires",
  "Suspension",
  "Diagnostics",
  "Timing",
  "Session",
  "Transmission",
  "Gear",
  "Inputs",
  "Road",
  "Flags",
  "Steering",
  "Extended",
  "Surface",
  "Strategy",
  "G-Force",
  "Analytics",
  "Delta",
]);

export const kGeneratedPrefix = "ch:";
const kShownBy = new Set(["number", "led", "status"]);

function generatedEntry(channel: ChannelDef): WidgetDef {
  const base = {
    type: kGeneratedPrefix + channel.id,
    name: { en: channel.label, pt: channel.labelPt },
    description: { en: channel.description, pt: channel.description },
    category: (kOwnCategories.has(channel.category) ? channel.category : "Generic") as Category,
    requiredChannels: [],
    minSize: { width: 40, height: 30 },
    keywords: [channel.id],
    hidden: false,
  };
  switch (channel.kind) {
    case "bool": {
      const onColor = channel.id.includes("tcs") || channel.id.includes("asm") ? "$amber" : "$green";
      return { ...base, renderer: "led", icon: "Lightbulb", defaultSize: { width: 170, height: 110 }, defaultConfig: { channel: channel.id, onColor } };
    }
    case "enum":
      return { ...base, renderer: "status", icon: "Hash", defaultSize: { width: 220, height: 120 }, defaultConfig: { channel: channel.id } };
    case "text":
      return { ...base, renderer: "number", icon: "Hash", defaultSize: { width: 360, height: 110 }, defaultConfig: { channel: channel.id, valueScale: 0.5 } };
    default:
      return { ...base, renderer: "number", icon: "Hash", defaultSize: { width: 220, height: 120 }, defaultConfig: { channel: channel.id } };
  }
}

export function generatedEntries(handMade: readonly WidgetDef[], channels: readonly ChannelDef[]): WidgetDef[] {
  const shown = new Set<string>();
  for (const entry of handMade) {
    const channel = entry.defaultConfig.channel;
    if (kShownBy.has(entry.renderer) && typeof channel === "string") shown.add(channel);
  }
  return channels.filter((channel) => !shown.has(channel.id)).map(generatedEntry);
}
