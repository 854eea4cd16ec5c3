import { describe, expect, it } from "vitest";

import { channelById, gameById, gameFillsChannel, gameReadsDirect, registry } from "../../src/registry";

const kGameIds = ["gt7", "f1", "forza", "fh", "ac", "acc", "acevo", "ams2", "lmu", "iracing"];

describe("the registry copy", () => {
  it("holds the 258 channels with their fields in the declared forms", () => {
    expect(registry.generatedBy).toBe("varnell-devtools gen-registry");
    expect(registry.channels).toHaveLength(registry.channelCount);
    expect(registry.channelCount).toBe(258);
    const kinds = new Set(["number", "bool", "enum", "text", "time"]);
    const levels = new Set(["packet.A", "packet.B", "packet.TILDE", "packet.C"]);
    for (const channel of registry.channels) {
      expect(kinds.has(channel.kind), channel.id).toBe(true);
      expect(levels.has(channel.requires), channel.id).toBe(true);
      expect(["DIRECT", "DERIVED", "SYSTEM"]).toContain(channel.provenance);
      expect(channel.enumLabels.length > 0, channel.id).toBe(channel.kind === "enum");
    }
    expect(new Set(registry.channels.map((c) => c.id)).size).toBe(258);
  });

  it("holds the ten games in registry order, each channel a catalogue id", () => {
    expect(registry.games.map((game) => game.id)).toEqual(kGameIds);
    for (const game of registry.games) {
      for (const id of game.channels) expect(channelById(id), `${game.id}: ${id}`).toBeDefined();
      for (const id of game.direct) {
        expect(game.channels, `${game.id}: ${id}`).toContain(id);
        expect(channelById(id)?.provenance).toBe("DIRECT");
      }
    }
  });

  it("answers which game fills which channel", () => {
    expect(gameFillsChannel("gt7", "tyres.fl.pressure")).toBe(false);
    expect(gameFillsChannel("acc", "tyres.fl.pressure")).toBe(true);
    for (const id of kGameIds) expect(gameFillsChannel(id as never, "connection.state")).toBe(true);
    expect(gameReadsDirect("gt7", "vehicle.speed")).toBe(true);
    expect(gameReadsDirect("gt7", "connection.state")).toBe(false);
    expect(gameById("gt7")?.short).toBe("GT7");
    expect(gameById("nope")).toBeUndefined();
    expect(channelById("nope")).toBeUndefined();
  });

  it("lists GT7's 18 unavailable values, none of them a channel", () => {
    expect(registry.unavailable).toHaveLength(18);
    for (const value of registry.unavailable) {
      expect(value.provenance).toBe("UNAVAILABLE");
      expect(value.id.startsWith("gt7."), value.id).toBe(true);
      expect(channelById(value.id)).toBeUndefined();
      for (const text of [value.label, value.labelPt, value.reason, value.reasonPt, value.category]) expect(text.length, value.id).toBeGreaterThan(0);
      expect(value.keywords.length, value.id).toBeGreaterThan(0);
    }
  });
});
