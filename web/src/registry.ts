// The channel registry the web interface is compiled with: the core's channel catalogue,
// the ten games with the channels each one fills, and the values GT7 does not send.
// web/generated/registry.json is written by `varnell-devtools gen-registry`; never edit it.
import copy from "../generated/registry.json";

export type Provenance = "DIRECT" | "DERIVED" | "SYSTEM";
export type ChannelKind = "number" | "bool" | "enum" | "text" | "time";
export type PacketLevel = "packet.A" | "packet.B" | "packet.TILDE" | "packet.C";
export type GameId = "gt7" | "f1" | "forza" | "fh" | "ac" | "acc" | "acevo" | "ams2" | "lmu" | "iracing";

export interface ChannelDef {
  id: string;
  label: string;
  labelPt: string;
  category: string;
  unit: string;
  min: number | null;
  max: number | null;
  kind: ChannelKind;
  enumLabels: string[];
  provenance: Provenance;
  requires: PacketLevel;
  smoothable: boolean;
  description: string;
  formula: string | null;
  verification: "verified" | "singleSource";
}

export interface GameTransport {
  kind: "gt7Heartbeat" | "udpListen" | "udpRequest" | "sharedMemory";
  port?: number;
  configurable?: boolean;
}

export interface GameEntry {
  id: GameId;
  name: string;
  short: string;
  publisher: string;
  platforms: string[];
  setupEn: string;
  setupPt: string;
  transport: GameTransport;
  channels: string[];
  direct: string[];
}

export interface UnavailableValue {
  id: string;
  label: string;
  labelPt: string;
  category: string;
  keywords: string[];
  provenance: "UNAVAILABLE";
  reason: string;
  reasonPt: string;
}

export interface ChannelRegistry {
  generatedBy: string;
  channelCount: number;
  channels: ChannelDef[];
  games: GameEntry[];
  unavailable: UnavailableValue[];
}

// The JSON module's inferred type widens the string unions; the unit tests hold the copy to
// these types.
export const registry = copy as unknown as ChannelRegistry;

const channelsById = new Map<string, ChannelDef>();
for (const channel of registry.channels) channelsById.set(channel.id, channel);

const gameChannelSets = new Map<GameId, { channels: Set<string>; direct: Set<string> }>();
for (const game of registry.games) gameChannelSets.set(game.id, { channels: new Set(game.channels), direct: new Set(game.direct) });

// The catalogue entry of an id (exact), or undefined.
export function channelById(id: string): ChannelDef | undefined {
  return channelsById.get(id);
}

// The registry entry of a game, or undefined for an id that is none of the ten.
export function gameById(id: string): GameEntry | undefined {
  return registry.games.find((game) => game.id === id);
}

// Whether the game produces the channel at all (its demo measured it, or it is the app's own).
export function gameFillsChannel(game: GameId, id: string): boolean {
  return gameChannelSets.get(game)?.channels.has(id) ?? false;
}

// Whether the game's own telemetry carries the channel.
export function gameReadsDirect(game: GameId, id: string): boolean {
  return gameChannelSets.get(game)?.direct.has(id) ?? false;
}
