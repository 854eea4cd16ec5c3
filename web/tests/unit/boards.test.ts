// Braking boards: the store in local storage with its community refresh and the sending of
// marks, the map geometry, the merge for display and the marking card's rules.
import { describe, expect, it } from "vitest";

import { alongTrackM, mergeForDisplay, nearestBoard } from "../../src/boards/geometry";
import { gameHasBoards, HeadingTracker, markFromCar, markId, statusKey } from "../../src/boards/marking";
import { type CommunityBoard, kStorageKey, type MarkFields, type OwnMark, readStoredBoards } from "../../src/boards/records";
import { BoardsStore, type BoardsWorld, kCommunityCacheMs, kRetryAfterFailureMs } from "../../src/boards/store";
import { OnlineError } from "../../src/online/client";
import type { MapBoard, TrackMap } from "../../src/trackmap/map";

class MemoryStorage {
  readonly items = new Map<string, string>();
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.items.set(key, value);
  }
}

function boardsWorld(patch: Partial<BoardsWorld> = {}) {
  let now = 1_800_000_000_000;
  const calls: { method: string; params: Record<string, unknown> }[] = [];
  const world: BoardsWorld = {
    storage: new MemoryStorage(),
    now: () => now,
    random: (bytes) => crypto.getRandomValues(bytes),
    call: async (method, params) => {
      calls.push({ method, params });
      return method === "boards.publicList" ? { boards: [] } : null;
    },
    signedIn: () => true,
    appInfo: async () => ({ appVersion: "0.7.0" }),
    ...patch,
  };
  return { world, calls, advance: (ms: number) => (now += ms) };
}

const board = (patch: Partial<MapBoard>): MapBoard => ({ n: 100, feet: false, x: 0, z: 0, left: true, source: "estimated", corner: "c1", entryM: 500, reference: "", ...patch });

// A straight 1,000 m track along x, 10 m wide, a point every 10 m.
function straightMap(boards: MapBoard[] = []): TrackMap {
  const left: [number, number][] = [];
  const right: [number, number][] = [];
  for (let at = 0; at <= 100; ++at) {
    left.push([at * 10, 5]);
    right.push([at * 10, -5]);
  }
  return {
    id: "t1",
    key: "gt7:spa",
    name: "Spa",
    layout: "GP",
    quality: "",
    closed: false,
    left,
    right,
    walls: [],
    runoff: [],
    labels: [],
    boards,
    marks: [],
    markSize: 1.5,
    surfaceLaps: 0,
  };
}

const fields = (patch: Partial<MarkFields> = {}): MarkFields => ({
  gameId: "gt7",
  trackKey: "gt7:spa",
  trackName: "Spa · GP",
  n: 100,
  feet: false,
  left: true,
  x: 0,
  z: 0,
  entryM: null,
  estimatedM: null,
  alongM: null,
  corner: null,
  ...patch,
});

const community = (patch: Partial<CommunityBoard>): CommunityBoard => ({ trackKey: "gt7:spa", n: 100, x: 0, z: 0, left: true, feet: false, count: 1, ...patch });

describe("marking a board", () => {
  it("a 100-foot board beside an estimated 100 board entered at 500 m stores estimatedM 469.5", () => {
    const map = straightMap([board({ n: 100, x: 470, z: 4, entryM: 500 })]);
    const { fields: made, report } = markFromCar(map, "gt7", { n: 100, feet: true, left: true }, 469.2, 4, 1, 0);
    expect(made).toMatchObject({ n: 100, feet: true, entryM: 500, estimatedM: 469.5, corner: "c1", x: 470, z: 4, alongM: 470, trackKey: "gt7:spa", trackName: "Spa · GP" });
    expect(report).toEqual({ key: "boards.mark.doneVs", values: { n: "100 ft", m: 0, dir: "after" } });
  });

  it.each([
    [0.54, "boards.mark.ready", "a car at 0.54 m/s can mark"],
    [0.55, "boards.mark.stop", "at 0.55 m/s it cannot"],
    [Number.NaN, "boards.mark.stop", "an unknown speed is not stopped"],
  ])("speed %f → %s (%s)", (speed, key) => {
    expect(statusKey({ reportsPosition: true, x: 1, z: 2, speed, trackMatched: true })).toBe(key);
  });

  it.each([
    [{ reportsPosition: false, x: 1, z: 2, speed: 0, trackMatched: true }, "boards.mark.noPosition", "a game without position data"],
    [{ reportsPosition: true, x: Number.NaN, z: 2, speed: 0, trackMatched: true }, "boards.mark.noCar", "no position now"],
    [{ reportsPosition: true, x: 1, z: 2, speed: 0, trackMatched: false }, "boards.mark.noTrack", "no matched track"],
  ])("%j → %s (%s)", (car, key) => {
    expect(statusKey(car)).toBe(key);
  });

  it("shows no card on Forza Horizon and one on every other game", () => {
    expect(gameHasBoards("fh")).toBe(false);
    for (const game of ["gt7", "f1", "forza", "ac", "acc", "acevo", "ams2", "lmu", "iracing"]) expect(gameHasBoards(game)).toBe(true);
  });

  it("without a matched board or far from the estimate it reports the plain done text", () => {
    const map = straightMap([board({ n: 100, x: 470, z: 0, entryM: 1500 })]);
    expect(markFromCar(map, "gt7", { n: 100, feet: false, left: false }, 470, 0, 0, 0).report).toEqual({ key: "boards.mark.done", values: { n: "100" } });
    expect(markFromCar(map, "gt7", { n: 150, feet: false, left: false }, 470, 0, 0, 0).fields).toMatchObject({ entryM: null, estimatedM: null, corner: null, alongM: 470 });
  });

  it("the heading follows the car after 1.5 m and puts the board 0.8 m ahead", () => {
    const heading = new HeadingTracker();
    heading.update(0, 0);
    heading.update(1, 0);
    expect([heading.hx, heading.hz]).toEqual([0, 0]);
    heading.update(0, 2);
    expect([heading.hx, heading.hz]).toEqual([0, 1]);
    const { fields: made } = markFromCar(straightMap(), "gt7", { n: 50, feet: false, left: true }, 0, 2, heading.hx, heading.hz);
    expect([made.x, made.z]).toEqual([0, 2.8]);
  });

  it("a mark id is the time in base 36, a dash and six base-36 characters", () => {
    const id = markId(1_800_000_000_000, (bytes) => bytes.fill(255).fill(40, 3));
    expect(id).toMatch(/^[0-9a-z]+-[0-9a-z]{6}$/);
    expect(id.split("-")[0]).toBe((1_800_000_000_000).toString(36));
    expect(id.split("-")[1]).toBe("444444");
  });
});

describe("the map geometry", () => {
  it("the nearest board of a number counts within 160 m only", () => {
    const map = straightMap([board({ n: 100, x: 100 }), board({ n: 100, x: 300 }), board({ n: 50, x: 200 })]);
    expect(nearestBoard(map, 100, 190, 0)?.x).toBe(100);
    expect(nearestBoard(map, 100, 260, 0)?.x).toBe(300);
    expect(nearestBoard(map, 50, 361, 0)).toBeNull();
    expect(nearestBoard(map, 50, 360, 0)?.x).toBe(200);
  });

  it.each([
    [455.2, 3, 460, "rounded to a centre point's distance"],
    [455.2, 59, 460, "within 60 m"],
    [455.2, 61, null, "past 60 m"],
    [-50, 0, 0, "before the start, within 60 m"],
  ])("along (%f, %f) → %s (%s)", (x, z, expected, _why) => {
    expect(alongTrackM(straightMap(), x, z)).toBe(expected);
  });

  it("a map without a valid line has no along-track distance", () => {
    expect(alongTrackM({ left: [[0, 0]], right: [[0, 0]] }, 0, 0)).toBeNull();
    expect(
      alongTrackM(
        {
          left: [
            [0, 0],
            [1, 0],
          ],
          right: [[0, 0]],
        },
        0,
        0,
      ),
    ).toBeNull();
  });
});

describe("the merge for display", () => {
  const map = straightMap([
    board({ n: 150, x: 400, corner: "c1" }),
    board({ n: 100, x: 450, corner: "c1" }),
    board({ n: 50, x: 500, corner: "c1" }),
    board({ n: 100, x: 900, corner: "c2" }),
    board({ n: 100, x: 455, source: "confirmed", corner: "c1" }),
    board({ n: 100, x: Number.NaN }),
  ]);

  it("a community mark within 160 m of an estimated board hides every estimated board of that corner, not confirmed ones", () => {
    const merged = mergeForDisplay(map, [community({ n: 150, x: 405, count: 3 }), community({ trackKey: "other", x: 900 })], []);
    expect(merged.map((entry) => [entry.source, entry.n, entry.x])).toEqual([
      ["estimated", 100, 900],
      ["confirmed", 100, 455],
      ["community", 150, 405],
    ]);
    expect(merged[2]).toMatchObject({ count: 3, corner: "" });
  });

  it("own marks within 10 m of a community board of the same number are left out; others hide their corner too", () => {
    const mine: OwnMark[] = [
      { ...fields({ n: 100, x: 908 }), id: "a", createdMs: 1, sent: true },
      { ...fields({ n: 50, x: 905 }), id: "b", createdMs: 2, sent: false },
      { ...fields({ n: 100, x: 450, trackKey: "elsewhere" }), id: "c", createdMs: 3, sent: false },
    ];
    const merged = mergeForDisplay(map, [community({ n: 100, x: 900 })], mine);
    expect(merged.map((entry) => [entry.source, entry.n, entry.x])).toEqual([
      ["estimated", 150, 400],
      ["estimated", 100, 450],
      ["estimated", 50, 500],
      ["confirmed", 100, 455],
      ["community", 100, 900],
      ["mine", 50, 905],
    ]);
  });

  it("no map: nothing", () => {
    expect(mergeForDisplay(null, [community({})], [])).toEqual([]);
  });
});

describe("the boards store", () => {
  it("refreshes once, keeps 6 h, retries 10 min after a failure, shares a running download", async () => {
    let fail = false;
    const { world, calls, advance } = boardsWorld({
      call: async (method) => {
        calls.push({ method, params: {} });
        if (fail) throw new OnlineError("unavailable");
        return { boards: [community({ x: 1 }), { trackKey: "x", n: 1, x: 1, z: "2", left: true, feet: false }] };
      },
    });
    const store = new BoardsStore(world);
    await Promise.all([store.refresh(), store.refresh()]);
    expect(calls).toHaveLength(1);
    expect(store.community.value).toEqual([community({ x: 1 })]);
    advance(kCommunityCacheMs - 1);
    await store.refresh();
    expect(calls).toHaveLength(1);
    advance(1);
    fail = true;
    await store.refresh();
    expect(calls).toHaveLength(2);
    expect(store.community.value).toHaveLength(1);
    advance(kRetryAfterFailureMs - 1);
    await store.refresh();
    expect(calls).toHaveLength(2);
    await store.refresh(true);
    expect(calls).toHaveLength(3);
    advance(kRetryAfterFailureMs);
    fail = false;
    await store.refresh();
    expect(calls).toHaveLength(4);
  });

  it.each([
    [9, [], "a sent mark 9 m from a community board of its number is pruned"],
    [11, ["m"], "at 11 m it stays"],
  ])("%i m → %j (%s)", async (metres, kept) => {
    const storage = new MemoryStorage();
    storage.setItem(kStorageKey, JSON.stringify({ community: [], fetchedMs: 0, mine: [{ ...fields({ x: metres }), id: "m", createdMs: 1, sent: true }] }));
    const { world } = boardsWorld({ storage, call: async () => ({ boards: [community({})] }) });
    const store = new BoardsStore(world);
    await store.refresh();
    expect(store.mine.value.map((mark) => mark.id)).toEqual(kept);
    expect(readStoredBoards(storage.getItem(kStorageKey)).mine.map((mark) => mark.id)).toEqual(kept);
  });

  it("an unsent mark at the same place stays after the download", async () => {
    const { world } = boardsWorld({ call: async () => ({ boards: [community({})] }) });
    const store = new BoardsStore(world);
    store.add(fields());
    await store.refresh();
    expect(store.mine.value).toHaveLength(1);
  });

  it("sends 120 marks of one game as 50, 50, 20; a failure in the second leaves 70 unsent", async () => {
    for (const failAt of [-1, 1]) {
      const batches: number[] = [];
      const { world } = boardsWorld({
        call: async (method, params) => {
          if (method !== "boards.submit") return null;
          if (batches.length === failAt) {
            batches.push(-1);
            throw new OnlineError("rateLimited");
          }
          batches.push((params.marks as unknown[]).length);
          return null;
        },
      });
      const store = new BoardsStore(world);
      for (let at = 0; at < 120; ++at) store.add(fields({ x: at }));
      const sent = await store.send();
      const unsent = store.mine.value.filter((mark) => !mark.sent).length;
      if (failAt < 0) expect({ batches, sent, unsent, error: store.error.value }).toEqual({ batches: [50, 50, 20], sent: 120, unsent: 0, error: null });
      else expect({ batches, sent, unsent, error: store.error.value }).toEqual({ batches: [50, -1], sent: 50, unsent: 70, error: "rateLimited" });
      expect(store.sending.value).toBe(false);
    }
  });

  it("groups by game in order of first appearance, cuts the app version to 32 and sends alongM null when absent", async () => {
    const sent: Record<string, unknown>[] = [];
    const { world } = boardsWorld({
      appInfo: async () => ({ appVersion: "1".repeat(40) }),
      call: async (_method, params) => {
        sent.push(params);
        return null;
      },
    });
    const store = new BoardsStore(world);
    store.add(fields({ gameId: "acc" }));
    store.add(fields({ gameId: "" }));
    store.add(fields({ gameId: "acc", alongM: 12.5 }));
    expect(await store.send()).toBe(3);
    expect(sent.map((params) => [params.gameId, (params.marks as unknown[]).length, (params.appVersion as string).length])).toEqual([
      ["acc", 2, 32],
      ["gt7", 1, 32],
    ]);
    expect((sent[0]?.marks as { alongM: unknown }[]).map((mark) => mark.alongM)).toEqual([null, 12.5]);
    expect(Object.keys((sent[0]?.marks as object[])[0] as object).sort()).toEqual([
      "alongM",
      "corner",
      "entryM",
      "estimatedM",
      "feet",
      "left",
      "n",
      "trackKey",
      "trackName",
      "x",
      "z",
    ]);
  });

  it("sends nothing without an account, and answers 0", async () => {
    const { world, calls } = boardsWorld({ signedIn: () => false });
    const store = new BoardsStore(world);
    store.add(fields());
    expect(await store.send()).toBe(0);
    expect(calls).toEqual([]);
  });

  it("the app version is empty when app_info fails", async () => {
    const sent: Record<string, unknown>[] = [];
    const { world } = boardsWorld({
      appInfo: () => Promise.reject(new Error("no")),
      call: async (_m, params) => {
        sent.push(params);
        return null;
      },
    });
    const store = new BoardsStore(world);
    store.add(fields());
    await store.send();
    expect(sent[0]?.appVersion).toBe("");
  });

  it("two windows adding marks keep both, and a mark removed in one stays removed (each window's last write merges)", () => {
    const storage = new MemoryStorage();
    const one = new BoardsStore(boardsWorld({ storage }).world);
    const two = new BoardsStore(boardsWorld({ storage }).world);
    const first = one.add(fields({ x: 1 }));
    two.add(fields({ x: 2 }));
    expect(readStoredBoards(storage.getItem(kStorageKey)).mine.map((mark) => mark.x)).toEqual([1, 2]);
    two.remove(first.id);
    one.add(fields({ x: 3 }));
    expect(readStoredBoards(storage.getItem(kStorageKey)).mine.map((mark) => mark.x)).toEqual([2, 3]);
  });

  it("reads unreadable or mistyped storage as empty lists and 0", () => {
    for (const text of [null, "not json", "[]", '{"community":5,"fetchedMs":"x","mine":{}}', '{"fetchedMs":-5,"mine":[{"id":"a"}]}']) {
      const storage = new MemoryStorage();
      if (text !== null) storage.setItem(kStorageKey, text);
      const store = new BoardsStore(boardsWorld({ storage }).world);
      expect({ community: store.community.value, fetchedMs: store.fetchedMs.value, mine: store.mine.value }).toEqual({ community: [], fetchedMs: 0, mine: [] });
    }
  });

  it("a storage that refuses writes keeps the page's copy", () => {
    const store = new BoardsStore(
      boardsWorld({
        storage: {
          getItem: () => {
            throw new Error("denied");
          },
          setItem: () => {
            throw new Error("quota");
          },
        },
      }).world,
    );
    store.add(fields());
    expect(store.mine.value).toHaveLength(1);
  });
});
