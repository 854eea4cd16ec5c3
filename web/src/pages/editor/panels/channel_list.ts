// The channel picker's list: the game's channels plus the current value, of the allowed kinds,
// verified ones only unless single-source channels are shown, filtered by the search text, in
// registry order with a heading before each run of one category.
import { channelProvenanceForGame } from "../../../dashboard/catalogue";
import { gameFeatures } from "../../../dashboard/templates";
import { type ChannelDef, type ChannelKind, type GameId, gameFillsChannel, registry } from "../../../registry";
import { kPacketNames } from "../../../viewer/frame/mount";

export interface ChannelListOptions {
  game: string;
  value: string;
  kinds?: readonly ChannelKind[] | undefined;
  showSingleSource: boolean;
  search: string;
}

export type ChannelRow = { kind: "heading"; category: string } | { kind: "channel"; channel: ChannelDef };

export function listChannels(options: ChannelListOptions, channels: readonly ChannelDef[] = registry.channels): ChannelRow[] {
  const wanted = options.search.trim().toLowerCase();
  const kinds = options.kinds !== undefined && options.kinds.length > 0 ? new Set<string>(options.kinds) : undefined;
  const rows: ChannelRow[] = [];
  let category: string | undefined;
  for (const channel of channels) {
    const current = channel.id === options.value;
    if (!current) {
      if (!gameFillsChannel(options.game as GameId, channel.id)) continue;
      if (kinds !== undefined && !kinds.has(channel.kind)) continue;
      if (!options.showSingleSource && channel.verification !== "verified") continue;
    }
    if (wanted !== "" && ![channel.id, channel.label, channel.labelPt, channel.category].some((text) => text.toLowerCase().includes(wanted))) continue;
    if (channel.category !== category) {
      category = channel.category;
      rows.push({ kind: "heading", category });
    }
    rows.push({ kind: "channel", channel });
  }
  return rows;
}

export interface ChannelBadges {
  // "D" for direct and derived values (told apart by their colour), "S" for the app's own.
  source: { letter: "D" | "S"; provenance: "DIRECT" | "DERIVED" | "SYSTEM" };
  // The packet level without "Packet ", on a game with packets when above "packet.A".
  level: string | undefined;
}

export function channelBadges(channel: ChannelDef, game: string): ChannelBadges {
  const provenance = channelProvenanceForGame(game, channel.id);
  const level = gameFeatures(game).packets && channel.requires !== "packet.A" ? (kPacketNames[channel.requires] ?? "").replace(/^Packet /, "") : undefined;
  return { source: { letter: provenance === "SYSTEM" ? "S" : "D", provenance }, level };
}
