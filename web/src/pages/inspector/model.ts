// The inspector's rows and cells as plain functions over the registry and a telemetry
// reading, so the page only places them and the tests read them without a DOM.
import { channelProvenanceForGame } from "../../dashboard/catalogue/channels";
import { gameFeatures } from "../../dashboard/templates/features";
import { type ChannelDef, type GameId, gameFillsChannel, type PacketLevel, registry } from "../../registry";
import { channelLabel, channelText } from "../../viewer/channel_text";
import { enumTranslator } from "../../viewer/enum_text";
import { type FormatContext, formatChannelValue, kDefaultValueOptions } from "../../viewer/format";
import { kDash } from "../../viewer/time_text";
import { convertUnit, type Units } from "../../viewer/units";

export const kCross = "✕";
export const kCheck = "✓";

// What the live cells read of the window's telemetry: the raw array (never the sample-aware
// reading), the texts of text channels and the packet capability.
export interface InspectorSource {
  values: ArrayLike<number>;
  meta: ReadonlyMap<string, string>;
  cap: number;
}

export interface InspectorRow {
  channel: ChannelDef;
  index: number;
  provenance: ChannelDef["provenance"];
}

const kPositions = new Map(registry.channels.map((channel, index) => [channel.id, index]));

const kLevels: Record<PacketLevel, number> = { "packet.A": 1, "packet.B": 2, "packet.TILDE": 3, "packet.C": 4 };

// The channels the game provides, in registry order, whose id, labels or registry provenance
// contain the lower-cased search text.
export function inspectorRows(game: string, search: string): InspectorRow[] {
  const wanted = search.trim().toLowerCase();
  const rows: InspectorRow[] = [];
  registry.channels.forEach((channel, index) => {
    if (!gameFillsChannel(game as GameId, channel.id)) return;
    if (wanted !== "") {
      const haystack = [channel.id, channel.label, channel.labelPt, channel.provenance];
      if (!haystack.some((text) => text.toLowerCase().includes(wanted))) return;
    }
    rows.push({ channel, index, provenance: channelProvenanceForGame(game, channel.id) });
  });
  return rows;
}

// The id cell's tooltip; AMS2 sends no live delta, which its own note explains.
export function idTooltip(channel: ChannelDef, game: string, translate: (key: string) => string): string {
  if (game === "ams2" && channel.id === "delta.live") return translate("sessions.ams2Delta");
  return channelText(channel.description, game);
}

// The note that opens the first card, as a message key.
export function rawCardNote(game: string): string | undefined {
  return game === "ams2" ? "sessions.ams2Temperature" : undefined;
}

// The unit column: the display unit of a number channel, else the kind's name.
export function unitText(channel: ChannelDef, units: Units, game: string): string {
  return channel.kind === "number" ? convertUnit(channel, 0, units, "", game).unit : channel.kind;
}

export function labelText(channel: ChannelDef, lang: string, game: string): string {
  return channelLabel(channel, lang, game);
}

// Seconds since the last change rounded to tenths as the shortest decimal, "—" when the value
// never changed while the page was shown (change time 0).
export function sinceText(elapsedMs: number | undefined): string {
  if (elapsedMs === undefined || !Number.isFinite(elapsedMs)) return kDash;
  const tenths = Math.round(Math.max(0, elapsedMs) / 100) / 10;
  return `${String(tenths)}s`;
}

// The per-channel memory of one showing of the page: last value seen and its change time.
export class ChangeTracker {
  private readonly last: Float64Array;
  private readonly changedAt: Float64Array;

  constructor(size: number) {
    this.last = new Float64Array(size).fill(Number.NaN);
    this.changedAt = new Float64Array(size);
  }

  // Records v for the channel; two NaN values count as equal.
  see(index: number, value: number, now: number): void {
    const before = this.last[index] as number;
    if (before === value || (Number.isNaN(before) && Number.isNaN(value))) return;
    this.last[index] = value;
    this.changedAt[index] = now;
  }

  // Milliseconds since the last change, undefined when it never changed.
  elapsed(index: number, now: number): number | undefined {
    const at = this.changedAt[index] as number;
    return at === 0 ? undefined : now - at;
  }
}

export interface LiveContext {
  game: string;
  units: Units;
  lang: string;
}

export interface LiveCells {
  value: string;
  available: string;
  updated: string;
}

function rawValue(source: InspectorSource, index: number): number {
  const value = source.values[index];
  return typeof value === "number" ? value : Number.NaN;
}

export function availableText(row: InspectorRow, value: number, source: InspectorSource, game: string): string {
  const locked = gameFeatures(game).packets && row.provenance !== "SYSTEM" && source.cap < (kLevels[row.channel.requires] ?? Number.POSITIVE_INFINITY);
  if (locked) return kCross;
  return Number.isFinite(value) || row.channel.kind === "text" ? kCheck : kDash;
}

// What formatting needs for one refresh, made once per refresh rather than once per cell.
export function refreshContext(context: LiveContext, source: InspectorSource): LiveContext & { format: FormatContext } {
  return {
    ...context,
    format: {
      units: context.units,
      lang: context.lang,
      translate: enumTranslator(context.lang),
      game: context.game,
      source: { text: (id) => source.meta.get(id), readId: (id) => rawValue(source, kPositions.get(id) ?? -1) },
    },
  };
}

// Reads the row's value, records a change and returns the three live cells' texts.
export function liveCells(row: InspectorRow, source: InspectorSource, tracker: ChangeTracker, now: number, context: LiveContext & { format?: FormatContext }): LiveCells {
  const value = rawValue(source, row.index);
  tracker.see(row.index, value, now);
  const channel = row.channel;
  const format = context.format ?? refreshContext(context, source).format;
  const shown = channel.kind === "text" ? (source.meta.get(channel.id) ?? kDash) : formatChannelValue(channel, value, kDefaultValueOptions, format).text;
  return { value: shown || kDash, available: availableText(row, value, source, context.game), updated: sinceText(tracker.elapsed(row.index, now)) };
}
