import { readFileSync } from "node:fs";
import { describe, expect, it, vi } from "vitest";

import { parseDashboard } from "../../src/dashboard/document";
import type { DashboardDocument } from "../../src/dashboard/document/types";
import { defaultDashboard, defaultScreenNames } from "../../src/dashboard/templates";
import { bannerDuration, engineerBanner } from "../../src/pages/overlay/banner";
import { fitStage, widgetCrop } from "../../src/pages/overlay/crop";
import { dragTo, kIdleEditMs, releaseDrag, startDrag } from "../../src/pages/overlay/edit_drag";
import { IdleTimer } from "../../src/pages/overlay/idle";
import { OverlayLoader } from "../../src/pages/overlay/loader";
import { overlayTarget, pollInterval } from "../../src/pages/overlay/target";

const settings = { lastScreen: 0, overlay: { bgOpacity: 1, gameOpacity: 0.55 } };

function groupDocument(): DashboardDocument {
  const read = parseDashboard(readFileSync("tests/fixtures/overlay/group.json", "utf8"), defaultScreenNames("en"));
  if (!read.ok) throw new Error(read.error);
  return read.value;
}

describe("the overlay's target", () => {
  it.each([
    ["?overlay=1&screen=6", 0, 5],
    ["?overlay=1&screen=1", 2, 0],
    ["?overlay=1&screen=7", 2, 2],
    ["?overlay=1&screen=0", 2, 2],
    ["?overlay=1&screen=x", 2, 2],
    ["?overlay=1&screen=2.5", 1, 1],
    ["?overlay=1", 5, 3],
    ["?overlay=1", -4, 0],
  ])("%s with lastScreen %s → position %s", (query, lastScreen, position) => {
    expect(overlayTarget(query, undefined, { ...settings, lastScreen }).position).toBe(position);
  });

  it("the window marker makes the game overlay on screen 5 with the game opacity, whatever the query", () => {
    expect(overlayTarget("?overlay=1&screen=2&phone=1", { screen: 5, native: true }, settings)).toEqual({ variant: "game", position: 4, bgScale: 0.55 });
    expect(overlayTarget("?overlay=1", true, { ...settings, overlay: { bgOpacity: 1, gameOpacity: 0.3 } }).bgScale).toBe(0.3);
  });

  it.each([
    [0.4, 0.4],
    [1.7, 1],
    [-1, 0],
    [Number.NaN, 1],
  ])("bgOpacity %s → background scale %s in browsers", (bgOpacity, bgScale) => {
    expect(overlayTarget("?overlay=1", false, { ...settings, overlay: { bgOpacity, gameOpacity: 0.55 } }).bgScale).toBe(bgScale);
  });

  it("phone is a browser overlay of its own; widget values over 200 characters are ignored", () => {
    expect(overlayTarget("?overlay=1&phone=1&screen=2&key=abc", undefined, settings)).toEqual({ variant: "phone", position: 1, bgScale: 1 });
    expect(overlayTarget(`?overlay=1&widget=${"w".repeat(200)}`, undefined, settings).widget).toHaveLength(200);
    expect(overlayTarget(`?overlay=1&widget=${"w".repeat(201)}`, undefined, settings).widget).toBeUndefined();
  });

  it("polls every second in browsers and every five in the game overlay", () => {
    expect([pollInterval("browser"), pollInterval("phone"), pollInterval("game")]).toEqual([1000, 1000, 5000]);
  });
});

describe("widget mode", () => {
  it("a group spanning 100..400 × 50..150 is cut to a 300 × 100 canvas, found from another screen", () => {
    const drawn = widgetCrop(groupDocument(), 0, "g");
    expect(drawn?.position).toBe(1);
    expect(drawn?.canvas).toEqual({ width: 300, height: 100 });
    expect(drawn?.screen.alt).toBeUndefined();
    expect(drawn?.screen.nodes.map((node) => [node.id, node.x, node.y])).toEqual([
      ["g", 0, 0],
      ["a", 0, 0],
      ["b", 150, 0],
    ]);
  });

  it("a single child is cut to its own box; an unknown id draws nothing", () => {
    expect(widgetCrop(groupDocument(), 1, "b")?.canvas).toEqual({ width: 150, height: 100 });
    expect(widgetCrop(groupDocument(), 1, "missing")).toBeUndefined();
  });

  it("a group with no children but groups draws nothing", () => {
    const doc = groupDocument();
    const screen = doc.screens[1] as DashboardDocument["screens"][number];
    const onlyGroup = { ...doc, screens: doc.screens.map((each, at) => (at === 1 ? { ...screen, nodes: screen.nodes.filter((node) => node.type === "group") } : each)) };
    expect(widgetCrop(onlyGroup, 1, "g")).toBeUndefined();
  });

  it.each([
    [
      { width: 1920, height: 1080 },
      { width: 960, height: 1080 },
      { scale: 0.5, left: 0, top: 270 },
    ],
    [
      { width: 300, height: 100 },
      { width: 600, height: 400 },
      { scale: 2, left: 0, top: 100 },
    ],
    [
      { width: 300, height: 100 },
      { width: 0, height: 0 },
      { scale: 0, left: 0, top: 0 },
    ],
  ])("canvas %o in window %o is scaled and centred", (canvas, window, fit) => {
    expect(fitStage(canvas, window)).toEqual(fit);
  });
});

describe("edit drags", () => {
  const canvas = { width: 1920, height: 1080 };
  const rect = { x: 1500, y: 100, width: 300, height: 200 };

  it("a move past the right edge stops at canvas width − width, scaled by the stage", () => {
    const drag = dragTo(startDrag("n", "move", 10, 10, rect), 1000, 10, 0.5, canvas);
    expect(drag.live).toEqual({ ...rect, x: 1620 });
    expect(dragTo(startDrag("n", "move", 0, 0, rect), -5000, -5000, 1, canvas).live).toMatchObject({ x: 0, y: 0 });
  });

  it("a resize stops at 24 and at the canvas edge; nothing moves at scale 0", () => {
    expect(dragTo(startDrag("n", "size", 0, 0, rect), -900, -900, 1, canvas).live).toMatchObject({ width: 24, height: 24 });
    expect(dragTo(startDrag("n", "size", 0, 0, rect), 5000, 5000, 1, canvas).live).toMatchObject({ width: 420, height: 980 });
    const start = startDrag("n", "size", 0, 0, rect);
    expect(dragTo(start, 50, 50, 0, canvas)).toBe(start);
  });

  it("a release applies one move or resize on screen 5 and stamps the save time; an unchanged drag changes nothing", () => {
    const doc = defaultDashboard("en", "gt7");
    const node = doc.screens[4]?.nodes.find((each) => each.parentId === null && !each.locked && each.type !== "group");
    if (!node) throw new Error("the overlay screen has no widget");
    const moved = releaseDrag(doc, dragTo(startDrag(node.id, "move", 0, 0, node), 40, 30, 1, doc.canvas), () => 1234);
    const after = moved?.screens[4]?.nodes.find((each) => each.id === node.id);
    expect(after).toMatchObject({ x: Math.min(doc.canvas.width - node.width, node.x + 40), y: Math.min(doc.canvas.height - node.height, node.y + 30) });
    expect(moved?.updatedAt).toBe(1234);
    const sized = releaseDrag(doc, dragTo(startDrag(node.id, "size", 0, 0, node), -10, -10, 1, doc.canvas), () => 1);
    expect(sized?.screens[4]?.nodes.find((each) => each.id === node.id)).toMatchObject({ width: node.width - 10, height: node.height - 10 });
    expect(releaseDrag(doc, startDrag(node.id, "move", 0, 0, node), () => 1)).toBeUndefined();
  });

  it("90 s without activity ends edit mode once; activity restarts the wait", () => {
    vi.useFakeTimers();
    try {
      const leave = vi.fn();
      const idle = new IdleTimer(kIdleEditMs, leave);
      idle.start();
      vi.advanceTimersByTime(60_000);
      idle.touch();
      vi.advanceTimersByTime(60_000);
      expect(leave).not.toHaveBeenCalled();
      vi.advanceTimersByTime(30_000);
      expect(leave).toHaveBeenCalledTimes(1);
      idle.stop();
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("the engineer banner", () => {
  it.each([
    ["box", 20_000],
    ["push", 8_000],
    ["fuel", 12_000],
    ["tyres", 12_000],
    ["info", 10_000],
    ["strategy", 10_000],
    [7, 10_000],
  ])("kind %s stays %s ms", (kind, ms) => {
    const banner = engineerBanner(1, { text: "Box this lap", kind });
    expect(bannerDuration(banner?.kind ?? "box")).toBe(ms);
  });

  it("a message of 200 characters shows its first 140; kind strategy counts as info", () => {
    const banner = engineerBanner(2, { text: "x".repeat(200), kind: "strategy" });
    expect(banner).toEqual({ id: 2, text: "x".repeat(140), kind: "info" });
    expect(engineerBanner(3, { text: "", kind: "box" })).toBeUndefined();
    expect(engineerBanner(4, "text")).toBeUndefined();
  });
});

describe("the overlay's load", () => {
  function world(documents: (game: string) => Promise<unknown>) {
    let game = "gt7";
    return {
      loadSettings: vi.fn(async () => JSON.stringify({ game })),
      hydrate: vi.fn((text: string) => {
        game = (JSON.parse(text) as { game: string }).game;
      }),
      game: () => game,
      loadDocument: vi.fn(documents),
      parse: vi.fn((text: string | null) => (text === null ? undefined : defaultDashboard("en", "gt7"))),
      fallback: vi.fn((each: string) => defaultDashboard("en", each)),
      show: vi.fn(),
    };
  }

  it("an unchanged text is parsed once and the settings hydrated once", async () => {
    const w = world(async () => "{stored}");
    const loader = new OverlayLoader(w);
    await loader.load();
    await loader.load();
    expect(w.parse).toHaveBeenCalledTimes(1);
    expect(w.show).toHaveBeenCalledTimes(1);
    expect(w.hydrate).toHaveBeenCalledTimes(1);
    expect(w.loadDocument).toHaveBeenCalledTimes(2);
  });

  it("a second tick while a load runs starts none", async () => {
    let release: (value: unknown) => void = () => undefined;
    const w = world(() => new Promise((resolve) => (release = resolve)));
    const loader = new OverlayLoader(w);
    const first = loader.load();
    await Promise.resolve();
    await loader.load();
    expect(loader.busy).toBe(true);
    release("{stored}");
    await first;
    expect(w.loadDocument).toHaveBeenCalledTimes(1);
    expect(w.show).toHaveBeenCalledTimes(1);
  });

  it("a missing or unreadable document shows the game's default; a failed load keeps what is shown", async () => {
    const w = world(async () => null);
    const loader = new OverlayLoader(w);
    await loader.load();
    expect(w.fallback).toHaveBeenCalledWith("gt7");
    w.loadDocument.mockRejectedValueOnce(new Error("down"));
    await loader.load();
    expect(w.show).toHaveBeenCalledTimes(1);
  });
});
