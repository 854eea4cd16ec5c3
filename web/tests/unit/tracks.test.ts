import { describe, expect, it } from "vitest";

import { catalogCounts, chipText, foldSearch, groupLayouts, isDriven, matchCircuits, placeName } from "../../src/pages/tracks/catalogue";
import {
  datasetBase,
  download,
  type Fetch,
  kFileCapBytes,
  keepDatasetPath,
  kWorldCircuits,
  newBudget,
  readCapped,
  reduceTrackFile,
  resultToast,
  type StepOutcome,
  updateTrackMaps,
} from "../../src/pages/tracks/datasets";
import { addSector, fallbackTrackFile, sectorChipText, selectedTrack, trackFileName } from "../../src/pages/tracks/learned";
import { boundaryAt, boundaryIndex, cumulative, fitPoints } from "../../src/pages/tracks/preview";
import { runUpdate, toastText } from "../../src/pages/tracks/update";

const kOrigin = "http://127.0.0.1:4000";

// A fake dataset host: files by path under the two bases; every asked address is recorded.
function fakeHost(files: Record<string, string>, offline = false) {
  const asked: string[] = [];
  const fetcher: Fetch = async (url, init) => {
    asked.push(url);
    expect(init.credentials).toBe("omit");
    expect(init.cache).toBe("no-store");
    expect(init.redirect).toBe("error");
    if (offline) throw new TypeError("Failed to fetch");
    const path = url.startsWith(kOrigin) ? url.slice(kOrigin.length) : url;
    const body = files[path];
    return body === undefined ? new Response("missing", { status: 404 }) : new Response(body, { status: 200 });
  };
  return { asked, fetcher };
}

function worldFiles(): Record<string, string> {
  return Object.fromEntries(kWorldCircuits.map((name) => [`/ds/world/${name}.csv`, `# ${name}\n1,2,3,4\n`]));
}

interface Calls {
  list: { method: string; params: unknown }[];
}

function fakeBackEnd(needs: unknown, improved: number) {
  const calls: Calls = { list: [] };
  const call = async (method: string, params?: unknown) => {
    calls.list.push({ method, params });
    if (method === "track_pack_needs") return needs;
    if (method === "track_pack_refresh") return { info: { layouts: 3, surveyed: 1, built: "2026-12-28" }, improved };
    return null;
  };
  return { calls, call };
}

const kTrackFile = JSON.stringify({
  meta: { updated_at: "2026-01-02", secret: 1 },
  edges: [{ x: 1, z: 2, hx: 0, hz: 1, side: "left", kind: "kerb", extra: "drop" }],
  corners: [],
  sections: [],
  extra: { deep: true },
});

describe("dataset update", () => {
  it("world only: the GT7 step failed, the toast reports 0 as a success", async () => {
    const host = fakeHost(worldFiles());
    const back = fakeBackEnd([], 0);
    const result = await updateTrackMaps({
      gt7Dataset: "/ds/gt7/",
      worldDataset: "/ds/world/",
      origin: kOrigin,
      fetch: host.fetcher,
      call: back.call,
      now: () => new Date("2026-12-28T23:59:00Z"),
      progress: () => undefined,
    });
    expect(result.world).toBe(true);
    expect(result.gt7.ok).toBe(false);
    expect(result.toast).toEqual({ key: "tracks.pack.updated", n: 0, tone: "success" });
    const refresh = back.calls.list.find((entry) => entry.method === "track_world_refresh")?.params as { files: Record<string, string>; built: string };
    expect(Object.keys(refresh.files)).toEqual([...kWorldCircuits]);
    expect(refresh.built).toBe("2026-12-28");
  });

  it("downloads only the paths the filter keeps and hands reduced bundles over", async () => {
    const files = {
      ...worldFiles(),
      "/ds/gt7/index.json": '{"tracks":[]}',
      "/ds/gt7/signatures.json": '{"a":"b"}',
      "/ds/gt7/tracks/spa-gp_1.json": kTrackFile,
      "/ds/gt7/tracks/not-object.json": "[1,2]",
    };
    const host = fakeHost(files);
    const back = fakeBackEnd(["tracks/spa-gp_1.json", "tracks/../x.json", "tracks/a/b.json", "tracks/not-object.json", 7], 2);
    const result = await updateTrackMaps({
      gt7Dataset: "/ds/gt7",
      worldDataset: "/ds/world/",
      origin: kOrigin,
      fetch: host.fetcher,
      call: back.call,
      now: () => new Date(),
      progress: () => undefined,
    });
    expect(result.gt7).toEqual({ ok: true, improved: 2 });
    expect(result.skipped).toEqual(["tracks/../x.json", "tracks/a/b.json", "7"]);
    expect(host.asked.filter((url) => url.includes("/ds/gt7/"))).toEqual([
      `${kOrigin}/ds/gt7/index.json`,
      `${kOrigin}/ds/gt7/signatures.json`,
      `${kOrigin}/ds/gt7/tracks/spa-gp_1.json`,
      `${kOrigin}/ds/gt7/tracks/not-object.json`,
    ]);
    const refresh = back.calls.list.find((entry) => entry.method === "track_pack_refresh")?.params as Record<string, unknown>;
    expect(refresh.signatures).toEqual({ a: "b" });
    expect(refresh.bundles).toEqual({
      "tracks/spa-gp_1.json": { meta: { updated_at: "2026-01-02" }, edges: [{ x: 1, z: 2, hx: 0, hz: 1, side: "left", kind: "kerb" }], corners: [], sections: [] },
    });
  });

  it("offline: a warning with the error text, and the after-steps still run", async () => {
    const host = fakeHost({}, true);
    const back = fakeBackEnd([], 0);
    const seen: string[] = [];
    const toasts: [string, string][] = [];
    await runUpdate({
      deployment: { gt7Dataset: "/ds/gt7/", worldDataset: "/ds/world/", makerHost: "", onlineEndpoint: "", version: "" },
      origin: kOrigin,
      fetch: host.fetcher,
      call: back.call,
      command: (command) => seen.push(command.type),
      clearMapCache: () => seen.push("clear"),
      toast: (text, tone) => toasts.push([text, tone]),
      progress: (step) => step === null && seen.push("progress cleared"),
      reload: () => seen.push("reload"),
    });
    expect(toasts).toEqual([["Could not download the track data (Failed to fetch)", "warning"]]);
    expect(seen).toEqual(["clear", "trackPacksChanged", "reload", "progress cleared"]);
  });

  it("an unsuccessful answer fails with HTTP and the status", async () => {
    const host = fakeHost({});
    await expect(download(host.fetcher, `${kOrigin}/nothing`, 100, newBudget())).rejects.toThrow("HTTP 404");
  });
});

describe("result toast", () => {
  const cases: { world: boolean; gt7: StepOutcome; want: ReturnType<typeof resultToast> }[] = [
    { world: true, gt7: { ok: true, improved: 3 }, want: { key: "tracks.pack.updated", n: 3, tone: "success" } },
    { world: false, gt7: { ok: true, improved: 3 }, want: { key: "tracks.pack.updated", n: 3, tone: "success" } },
    { world: true, gt7: { ok: true, improved: 0 }, want: { key: "tracks.pack.updated", n: 0, tone: "success" } },
    { world: false, gt7: { ok: true, improved: 0 }, want: { key: "tracks.pack.upToDate", tone: "success" } },
    { world: true, gt7: { ok: false, error: "HTTP 500" }, want: { key: "tracks.pack.updated", n: 0, tone: "success" } },
    { world: false, gt7: { ok: false, error: "HTTP 500" }, want: { key: "tracks.pack.offline", error: "HTTP 500", tone: "warning" } },
  ];
  it.each(cases)("world $world, gt7 $gt7", ({ world, gt7, want }) => {
    expect(resultToast(world, gt7)).toEqual(want);
  });
  it("the offline text carries the error in parentheses", () => {
    expect(toastText({ key: "tracks.pack.offline", error: "HTTP 503", tone: "warning" })).toBe("Could not download the track data (HTTP 503)");
  });
});

describe("dataset addresses", () => {
  const cases: { address: string; want: string | null; why: string }[] = [
    { address: "https://raw.example.org/data/gt7", want: "https://raw.example.org/data/gt7/", why: "https base" },
    { address: "/ds/gt7/", want: `${kOrigin}/ds/gt7/`, why: "same-origin path" },
    { address: "http://127.0.0.1:9/ds/", want: "http://127.0.0.1:9/ds/", why: "http on loopback" },
    { address: "http://localhost/ds/", want: "http://localhost/ds/", why: "http on localhost" },
    { address: "http://example.org/ds/", want: null, why: "http elsewhere" },
    { address: "https://user:pw@example.org/ds/", want: null, why: "credentials" },
    { address: "https://example.org/ds/?a=1", want: null, why: "query" },
    { address: "https://example.org/ds/#x", want: null, why: "fragment" },
    { address: "//example.org/ds/", want: null, why: "protocol-relative" },
    { address: "ftp://example.org/", want: null, why: "other scheme" },
    { address: "", want: null, why: "unset" },
    { address: "ds/gt7", want: null, why: "relative" },
  ];
  it.each(cases)("$why", ({ address, want }) => {
    if (want === null) expect(() => datasetBase(address, kOrigin)).toThrow("invalidURL");
    else expect(datasetBase(address, kOrigin)).toBe(want);
  });
});

describe("path filter", () => {
  it.each([
    ["tracks/spa-gp_1.json", true],
    ["tracks/a.b.json", true],
    ["tracks/../x.json", false],
    ["tracks/a/b.json", false],
    ["tracks/.json", false],
    ["x/tracks/a.json", false],
    ["tracks/a.json?x", false],
    ["tracks/é.json", false],
  ] as const)("%s → %s", (path, kept) => {
    expect(keepDatasetPath(path)).toBe(kept);
  });
});

describe("capped reader", () => {
  it("refuses a body over its cap as an HTTP error", async () => {
    const body = new Uint8Array(kFileCapBytes + 1);
    await expect(readCapped(new Response(body), kFileCapBytes, newBudget())).rejects.toThrow("HTTP 413");
  });
  it("refuses once the update's budget is spent", async () => {
    const budget = { left: 10 };
    await expect(readCapped(new Response("12345678901"), 100, budget)).rejects.toThrow("HTTP 413");
  });
  it("reads a body under its cap", async () => {
    expect(await readCapped(new Response("a,b"), 3, newBudget())).toBe("a,b");
  });
});

describe("bundle reducer", () => {
  it("keeps only the bundle's fields, finite numbers and cut texts", () => {
    const name = "n".repeat(201);
    const bundle = reduceTrackFile({
      meta: { updated_at: 5 },
      edges: { x: 1 },
      corners: [{ name, apex: Number.NaN, extra: 1 }, "x"],
      sections: [{ name: "S", start: 0, end: Number.POSITIVE_INFINITY, evil: {} }],
      other: 1,
    });
    expect(bundle).toEqual({ meta: { updated_at: "" }, edges: [], corners: [{ name: "n".repeat(200) }], sections: [{ name: "S", start: 0 }] });
  });
  it.each([null, [], "text", 3])("a track file that is not an object (%j) is skipped", (file) => {
    expect(reduceTrackFile(file)).toBeNull();
  });
});

const layout = (name: string, layoutName: string, reverse = false, surveyed = false, lengthM = 5000) => ({
  id: `${name}|${layoutName}|${reverse}`,
  name,
  layout: layoutName,
  reverse,
  surveyed,
  lengthM,
});

describe("catalogue", () => {
  it.each([
    ["Circuit X - Layout A (Reverse)", "Layout A", "Circuit X"],
    ["Spa-Francorchamps", "", "Spa-Francorchamps"],
    ["Monza Junior", "Junior", "Monza"],
    ["Monza Junior ( reverse ) ", "Junior", "Monza"],
    ["Tokyo - East - Outer", "East", "Tokyo"],
  ])("the place of %s / %s is %s", (name, layoutName, place) => {
    expect(placeName(name, layoutName)).toBe(place);
  });

  it("Nurburgring finds Nürburgring", () => {
    const groups = groupLayouts([layout("Nürburgring - GP", "GP"), layout("Monza", "")], "  Nurburgring ", []);
    expect(groups.map((group) => group.place)).toEqual(["Nürburgring"]);
    expect(foldSearch("Nürburgring")).toBe("nurburgring");
  });

  it("groups by place, layouts by name with forward before reverse", () => {
    const groups = groupLayouts([layout("B - Y (Reverse)", "Y", true), layout("B - Y", "Y"), layout("B - X", "X"), layout("A", "")], "", []);
    expect(groups.map((group) => [group.place, group.layouts.map((entry) => `${entry.layout}${entry.reverse ? "R" : ""}`)])).toEqual([
      ["A", [""]],
      ["B", ["X", "Y", "YR"]],
    ]);
    expect(catalogCounts([layout("B - Y", "Y", false, true), layout("B - X", "X"), layout("A", "")])).toEqual({ places: 2, layouts: 3, surveyed: 1 });
  });

  it("driven both ways", () => {
    expect(isDriven("Spa", [foldSearch("Spa Francorchamps GP")])).toBe(true);
    expect(isDriven("Circuit de Spa-Francorchamps", [foldSearch("spa")])).toBe(true);
    expect(isDriven("Monza", [foldSearch("Spa")])).toBe(false);
    expect(isDriven("Monza", [""])).toBe(false);
  });

  it("chips and circuits", () => {
    expect(chipText(layout("Spa", "", true, false, 7004), "Spa", "reverse")).toBe("Spa · reverse · 7.00 km");
    expect(
      matchCircuits(
        [
          { id: "2", name: "Zandvoort" },
          { id: "1", name: "Autódromo" },
        ],
        "auto",
      ),
    ).toEqual([{ id: "1", name: "Autódromo" }]);
  });
});

const track = (points: [number, number][], sectors: number[] = []) => ({
  id: "t1",
  name: "Spa: GP / Night",
  layout: "",
  created: 0,
  lengthM: 100,
  sampleCount: points.length,
  sectors,
  points,
  current: false,
});

describe("learned tracks", () => {
  it.each([
    ["Spa: GP / Night", "Spa_GP_Night.varnelltrack.json"],
    ["../../etc/passwd", "_etc_passwd.varnelltrack.json"],
    ["Nürburgring", "N_rburgring.varnelltrack.json"],
  ])("%s exports as %s", (name, file) => {
    expect(trackFileName(name)).toBe(file);
  });
  it("S2 @ 33.3%", () => {
    expect(sectorChipText(1 / 3, 0)).toBe("S2 @ 33.3%");
    expect(addSector([0.5, 0.2], 0.3)).toEqual([0.2, 0.3, 0.5]);
  });
  it("the selection: clicked, else current, else first", () => {
    const a = { ...track([]), id: "a" };
    const b = { ...track([]), id: "b", current: true };
    expect(selectedTrack([a, b], "a")?.id).toBe("a");
    expect(selectedTrack([a, b], null)?.id).toBe("b");
    expect(selectedTrack([a], "gone")?.id).toBe("a");
  });
  it("the page's own track file", () => {
    const file = JSON.parse(fallbackTrackFile(track([[0, 0]])));
    expect(Object.keys(file)).toEqual(["schemaVersion", "id", "name", "layout", "created", "sampleCount", "lengthM", "points", "sectors", "source"]);
    expect(file.source).toBe("telemetry");
  });
});

describe("preview", () => {
  it("fits the box into the area, centred", () => {
    const fit = fitPoints([
      [0, 0],
      [100, 50],
    ]);
    expect(fit?.scale).toBeCloseTo(3.88);
    expect(fit?.offsetX).toBeCloseTo(16);
    expect(fit?.offsetY).toBeCloseTo((300 - 50 * 3.88) / 2);
  });
  it("a zero extent counts as 1", () => {
    expect(fitPoints([[5, 5]])?.scale).toBe(268);
  });
  it("mend: a track without points draws an empty preview, and one of zero length adds no sector", () => {
    expect(fitPoints([])).toBeNull();
    expect(boundaryAt([], null, 10, 10)).toBeNull();
    const still: [number, number][] = [
      [3, 3],
      [3, 3],
    ];
    expect(boundaryAt(still, fitPoints(still), 210, 150)).toBeNull();
  });
  it("a click near the line adds the boundary there; far off adds none", () => {
    const line: [number, number][] = [
      [0, 0],
      [50, 0],
      [100, 0],
    ];
    const fit = fitPoints(line);
    expect(boundaryAt(line, fit, 210, 150)).toBeCloseTo(0.5);
    expect(boundaryAt(line, fit, 210, 10)).toBeNull();
    expect(boundaryIndex(cumulative(line), 0)).toBe(1);
    expect(boundaryIndex(cumulative(line), 0.6)).toBe(2);
  });
});
