// Which channels a widget reads, where they come from, the packet level they need and whether
// a game can use the widget at all.
import { channelById, gameFillsChannel, gameReadsDirect, type GameId, type PacketLevel, type Provenance } from "../../registry";
import type { WidgetNode } from "../document/types";
import { rendererById } from "./renderers";
import type { WidgetDef } from "./types";

export interface WidgetChannels {
  channels: string[];
  provenance: Provenance;
  requires: PacketLevel;
  singleSource: boolean;
}

const kLevels: readonly PacketLevel[] = ["packet.A", "packet.B", "packet.TILDE", "packet.C"];

function addTexts(into: string[], seen: Set<string>, value: unknown): void {
  const values = Array.isArray(value) ? value : [value];
  for (const item of values)
    if (typeof item === "string" && item !== "" && !seen.has(item)) {
      seen.add(item);
      into.push(item);
    }
}

// Required channels first, then those under the renderer's channel keys (the node's value,
// else the catalogue default), without repeats.
export function listedChannels(entry: WidgetDef, node?: Pick<WidgetNode, "config">): string[] {
  const channels: string[] = [];
  const seen = new Set<string>();
  addTexts(channels, seen, entry.requiredChannels);
  const config = node?.config ?? {};
  for (const key of rendererById(entry.renderer)?.channelKeys ?? []) {
    const own = Object.prototype.hasOwnProperty.call(config, key) ? config[key] : undefined;
    addTexts(channels, seen, own !== undefined ? own : entry.defaultConfig[key]);
  }
  return channels;
}

export function widgetChannels(entry: WidgetDef, node?: Pick<WidgetNode, "config">): WidgetChannels {
  const channels = listedChannels(entry, node);
  const known = channels.flatMap((id) => channelById(id) ?? []);
  let provenance: Provenance;
  if (entry.provenance !== undefined) provenance = entry.provenance;
  else if (channels.length === 0) provenance = "SYSTEM";
  else if (known.some((channel) => channel.provenance === "DERIVED")) provenance = "DERIVED";
  else if (known.some((channel) => channel.provenance === "DIRECT")) provenance = "DIRECT";
  else provenance = "SYSTEM";
  let level = 0;
  for (const channel of known) level = Math.max(level, kLevels.indexOf(channel.requires));
  return {
    channels,
    provenance,
    requires: kLevels[level] ?? "packet.A",
    singleSource: known.some((channel) => channel.verification === "singleSource"),
  };
}

// The channel that decides whether a game can use the widget.
export function mainChannel(entry: WidgetDef): string | undefined {
  const own = entry.defaultConfig.channel;
  if (typeof own === "string" && own !== "") return own;
  return entry.requiredChannels[0] ?? listedChannels(entry)[0];
}

// Only the main channel counts: the others a game lacks simply read as missing.
export function availableForGame(entry: WidgetDef, game: string): boolean {
  const main = mainChannel(entry);
  if (main === undefined || channelById(main) === undefined) return true;
  return gameFillsChannel(game as GameId, main);
}

export function channelProvenanceForGame(game: string, channel: string): Provenance {
  const known = channelById(channel);
  if (known === undefined) return "SYSTEM";
  if (game !== "gt7" && known.provenance !== "SYSTEM" && gameReadsDirect(game as GameId, channel)) return "DIRECT";
  return known.provenance;
}
