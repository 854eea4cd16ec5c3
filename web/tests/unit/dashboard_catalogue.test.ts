// The widget catalogue against the channel registry: counts, generated types, channels,
// availability, search and new nodes.
import { describe, expect, it } from "vitest";

import {
  availableForGame,
  catalogue,
  channelProvenanceForGame,
  kCategories,
  kRenderers,
  lookupWidget,
  mainChannel,
  newNode,
  rendererById,
  searchWidgets,
  widgetChannels,
  type WidgetDef,
} from "../../src/dashboard/catalogue";
import { channelById, registry } from "../../src/registry";

const entry = (type: string): WidgetDef => {
  const found = lookupWidget(type);
  if (!found) throw new Error(`no ${type}`);
  return found;
};

describe("catalogue contents", () => {
  it("holds 159 hand-made and 189 generated types, 347 offered", () => {
    expect(catalogue.entries).toHaveLength(348);
    expect(catalogue.handMade).toBe(159);
    expect(catalogue.entries.filter((e) => e.type.startsWith("ch:"))).toHaveLength(189);
    expect(catalogue.entries.filter((e) => !e.hidden).map((e) => e.type)).not.toContain("group");
    expect(catalogue.entries.filter((e) => !e.hidden)).toHaveLength(347);
    expect(new Set(catalogue.entries.map((e) => e.type)).size).toBe(348);
    expect(catalogue.entries.slice(0, 3).map((e) => e.type)).toEqual(["gear.large", "gear.suggested", "speed.number"]);
    expect(catalogue.entries[158]?.type).toBe("group");
  });

  it("names 33 categories and 41 renderers, and every entry uses them", () => {
    expect(kCategories).toHaveLength(33);
    expect(kCategories[14]).toEqual({ id: "Inputs", pt: "Pedais" });
    expect(kRenderers).toHaveLength(41);
    const categories = new Set<string>(kCategories.map((c) => c.id));
    for (const e of catalogue.entries) {
      expect(categories.has(e.category), e.type).toBe(true);
      expect(rendererById(e.renderer), e.type).toBeDefined();
      expect(e.name.pt.length > 0 && e.description.en.length > 0 && e.description.pt.length > 0, e.type).toBe(true);
    }
  });

  it("hand-made types read only registry channels", () => {
    for (const e of catalogue.entries.slice(0, catalogue.handMade)) for (const id of widgetChannels(e).channels) expect(channelById(id), `${e.type} ${id}`).toBeDefined();
  });

  it.each([
    ["ch:engine.rpm", false],
    ["ch:session.flag", true],
    ["ch:flags.absActive", true],
    ["ch:flags.tcsActive", false],
  ])("%s generated: %s", (type, present) => {
    expect(lookupWidget(type) !== undefined).toBe(present);
  });

  it("generated types follow the channel's kind", () => {
    expect(entry("ch:flags.absActive")).toMatchObject({
      renderer: "led",
      icon: "Lightbulb",
      defaultConfig: { channel: "flags.absActive", onColor: "$green" },
      defaultSize: { width: 170, height: 110 },
    });
    const enumChannel = registry.channels.find((c) => c.kind === "enum" && lookupWidget(`ch:${c.id}`));
    expect(entry(`ch:${enumChannel?.id}`)).toMatchObject({ renderer: "status", icon: "Hash", defaultSize: { width: 220, height: 120 } });
    const weather = registry.channels.find((c) => c.category === "Weather");
    expect(lookupWidget(`ch:${weather?.id}`)?.category).toBe("Generic");
  });

  it("keeps the descriptions that carry a rule", () => {
    expect(entry("fuel.lapsRemaining").description.en).toBe("Fuel / rolling average consumption. Amber < 2, red < 1.");
    expect(entry("chart.speed").description.en).toBe("Channel(s) over time with configurable window.");
    expect(entry("deco.line").description.en).toBe("Decorative element.");
  });
});

describe("channels and availability", () => {
  it("lists required channels first, then the node's or default channel options", () => {
    expect(widgetChannels(entry("gear.large")).channels).toEqual(["transmission.gear", "transmission.suggestedGear", "flags.inGear", "flags.revLimitAlert"]);
    expect(widgetChannels(entry("chart.pedals"), { config: { channels: ["inputs.brake", "", 3, "inputs.brake"] } }).channels).toEqual(["inputs.brake"]);
    expect(widgetChannels(entry("speed.number"), { config: { channel: "engine.rpm" } }).channels).toEqual(["engine.rpm"]);
  });

  it("an unknown config.channel gives SYSTEM and packet.A", () => {
    expect(widgetChannels(entry("generic.number"), { config: { channel: "no.such" } })).toEqual({
      channels: ["no.such"],
      provenance: "SYSTEM",
      requires: "packet.A",
      singleSource: false,
    });
    expect(widgetChannels(entry("timing.lapTable")).provenance).toBe("DERIVED");
    expect(widgetChannels(entry("deco.rect")).provenance).toBe("SYSTEM");
  });

  it("tyres.pressure4 is offered for acc but not for gt7", () => {
    expect(mainChannel(entry("tyres.pressure4"))).toBe("tyres.fl.pressure");
    expect(availableForGame(entry("tyres.pressure4"), "gt7")).toBe(false);
    expect(availableForGame(entry("tyres.pressure4"), "acc")).toBe(true);
    expect(availableForGame(entry("deco.text"), "gt7")).toBe(true);
  });

  it("a channel is direct for another game when that game reads it itself", () => {
    const derived = registry.channels.find((c) => c.provenance === "DERIVED" && registry.games.some((g) => g.id !== "gt7" && g.direct.includes(c.id)));
    if (!derived) return;
    const game = registry.games.find((g) => g.id !== "gt7" && g.direct.includes(derived.id));
    expect(channelProvenanceForGame(game?.id ?? "", derived.id)).toBe("DIRECT");
    expect(channelProvenanceForGame("gt7", derived.id)).toBe("DERIVED");
  });
});

describe("search", () => {
  const types = (query: string, lang: "en" | "pt-BR" = "en") => searchWidgets(query, lang).map((e) => e.type);

  it("an empty query gives every offered entry in catalogue order", () => {
    expect(types("  ")).toEqual(catalogue.entries.filter((e) => !e.hidden).map((e) => e.type));
  });

  it("pneu temp finds the tyre temperature widgets", () => {
    const found = types("pneu temp");
    for (const type of ["tyres.temps4", "tyres.fl.temp", "tyres.rr.temp", "tyres.bars"]) expect(found).toContain(type);
  });

  it("tire finds the same as tyre", () => {
    expect(types("tire")).toEqual(types("tyre"));
    expect(types("TIRE").length).toBeGreaterThan(10);
  });

  it("delta: hand-made first, the names holding the word first among them", () => {
    const found = searchWidgets("delta", "en");
    const firstGenerated = found.findIndex((e) => e.type.startsWith("ch:"));
    expect(found.slice(firstGenerated).every((e) => e.type.startsWith("ch:"))).toBe(true);
    const handMade = found.slice(0, firstGenerated);
    const named = handMade.findIndex((e) => !e.name.en.toLowerCase().includes("delta"));
    expect(named).toBeGreaterThan(0);
    expect(handMade.slice(named).every((e) => !e.name.en.toLowerCase().includes("delta"))).toBe(true);
  });

  it("finds Portuguese words and keywords", () => {
    expect(types("bandeira", "pt-BR")).toContain("session.flag");
    expect(types("combustível")[0]).toMatch(/^fuel\./);
  });
});

describe("newNode", () => {
  it("a fuel.lapsRemaining node carries two default rules with distinct new ids", () => {
    const node = newNode(entry("fuel.lapsRemaining"), 10.4, 20.6, "Fuel");
    expect(node).toMatchObject({ x: 10, y: 21, width: 240, height: 130, parentId: null, zIndex: 0, config: { channel: "fuel.lapsRemaining" } });
    expect(node.rules.map((rule) => [rule.op, rule.value, rule.actions])).toEqual([
      ["<", 2, { textColor: "$amber" }],
      ["<", 1, { textColor: "$red", flash: true }],
    ]);
    const ids = [node.id, ...node.rules.map((rule) => rule.id)];
    expect(new Set(ids).size).toBe(3);
    for (const id of ids) expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(newNode(entry("fuel.lapsRemaining"), 0, 0, "").rules[0]?.id).not.toBe(node.rules[0]?.id);
  });

  it("a speed.number node carries none, and options are copies", () => {
    const node = newNode(entry("speed.number"), 0, 0, "Speed");
    expect(node.rules).toEqual([]);
    const chart = newNode(entry("chart.pedals"), 0, 0, "");
    (chart.config.channels as string[]).push("x");
    expect(entry("chart.pedals").defaultConfig.channels).toEqual(["inputs.throttle", "inputs.brake"]);
  });

  it("rpm.number compares against the alert RPMs", () => {
    expect(newNode(entry("rpm.number"), 0, 0, "").rules.map((rule) => [rule.valueChannel, rule.value, rule.value2])).toEqual([
      ["engine.alertRpmMin", 0, 0],
      ["engine.alertRpmMax", 0, 0],
    ]);
  });
});
