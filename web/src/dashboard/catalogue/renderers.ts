// The renderers every widget type names, with the option keys that hold channel ids. The
// drawing code and the editor's option fields join these entries where they are built.
import type { RendererId } from "./types";

export type ChannelKey = "channel" | "channels";

export interface RendererDef {
  id: RendererId;
  channelKeys: readonly ChannelKey[];
}

const kChannel: readonly ChannelKey[] = ["channel"];
const kChannels: readonly ChannelKey[] = ["channels"];
const kNone: readonly ChannelKey[] = [];

export const kRenderers: readonly RendererDef[] = [
  { id: "number", channelKeys: kChannel },
  { id: "bar", channelKeys: kChannel },
  { id: "gauge", channelKeys: kChannel },
  { id: "led", channelKeys: kChannel },
  { id: "status", channelKeys: kChannel },
  { id: "sparkline", channelKeys: kChannel },
  { id: "timeGraph", channelKeys: kChannels },
  { id: "gear", channelKeys: kNone },
  { id: "rpmBar", channelKeys: kNone },
  { id: "shiftLights", channelKeys: kNone },
  { id: "lapCounter", channelKeys: kNone },
  { id: "position", channelKeys: kNone },
  { id: "flag", channelKeys: kChannel },
  { id: "revAlert", channelKeys: kNone },
  { id: "deltaNumber", channelKeys: kChannel },
  { id: "deltaBar", channelKeys: kNone },
  { id: "deltaGraph", channelKeys: kNone },
  { id: "pedals", channelKeys: kNone },
  { id: "throttleBrake", channelKeys: kNone },
  { id: "steering", channelKeys: kChannel },
  { id: "fourCorner", channelKeys: kChannels },
  { id: "pressureTarget", channelKeys: kNone },
  { id: "tower", channelKeys: kNone },
  { id: "radar", channelKeys: kNone },
  { id: "carIdentity", channelKeys: kNone },
  { id: "weatherRadar", channelKeys: kNone },
  { id: "tyreBars", channelKeys: kNone },
  { id: "gg", channelKeys: kNone },
  { id: "trackMap", channelKeys: kNone },
  { id: "lapTable", channelKeys: kNone },
  { id: "sectorTable", channelKeys: kNone },
  { id: "fuelHistory", channelKeys: kNone },
  { id: "gearRatios", channelKeys: kNone },
  { id: "text", channelKeys: kNone },
  { id: "rect", channelKeys: kNone },
  { id: "line", channelKeys: kNone },
  { id: "divider", channelKeys: kNone },
  { id: "icon", channelKeys: kNone },
  { id: "image", channelKeys: kNone },
  { id: "spacer", channelKeys: kNone },
  { id: "group", channelKeys: kNone },
];

const byId = new Map<string, RendererDef>(kRenderers.map((renderer) => [renderer.id, renderer]));

export function rendererById(id: string): RendererDef | undefined {
  return byId.get(id);
}
