import { describe, expect, it } from "vitest";

import {
  associableSession,
  contextChanged,
  duplicateForm,
  emptyForm,
  formValid,
  type LibraryRow,
  listedSetups,
  readLibrary,
  readSessionSetup,
  saveParams,
  type SavedSetup,
  setupFits,
  sourceSessions,
} from "../../src/setups/library";

const row = (patch: Partial<LibraryRow> = {}): LibraryRow => ({
  id: "s1",
  title: "",
  driver: null,
  source: "live",
  gameId: "gt7",
  carKey: "c1",
  carName: "Car",
  trackKey: "t1",
  trackName: "Track",
  ...patch,
});

const setup = (patch: Partial<SavedSetup> = {}): SavedSetup => ({
  id: "a",
  name: "Base",
  notes: "",
  gameId: "gt7",
  carKey: "c1",
  carName: "Car",
  trackKey: "",
  trackName: "",
  createdMs: 1,
  parameters: [{ key: "gt7.springFront", value: 2.5, unit: "Hz" }],
  ...patch,
});

describe("setup library data", () => {
  it("reads answers field by field, keeping only numeric parameters", () => {
    const [read] = readLibrary([
      {
        id: "a",
        name: 3,
        parameters: [
          { key: "k", value: 1, unit: 5 },
          { key: "n", value: "1" },
          { key: "x", value: Number.NaN },
        ],
      },
      { id: "" },
      null,
    ]);
    expect(read).toMatchObject({ id: "a", name: "", parameters: [{ key: "k", value: 1, unit: "" }] });
    expect(readLibrary({})).toEqual([]);
    expect(readSessionSetup({ setup: { id: "b" }, assignedMs: "x" })?.setup.id).toBe("b");
    expect(readSessionSetup(null)).toBeNull();
  });

  it("offers own live sessions of the game with a car as sources", () => {
    const rows = [row(), row({ id: "f", driver: "Ana" }), row({ id: "i", source: "imported" }), row({ id: "o", gameId: "f1" }), row({ id: "n", carKey: "" })];
    expect(sourceSessions(rows, "gt7").map((entry) => entry.id)).toEqual(["s1"]);
    expect(listedSetups([setup(), setup({ id: "b", carKey: "c2" }), setup({ id: "c", gameId: "f1" })], "gt7", row()).map((entry) => entry.id)).toEqual(["a"]);
  });

  it.each([
    { setup: setup(), fits: true, why: "any track" },
    { setup: setup({ trackKey: "t1" }), fits: true, why: "the session's track" },
    { setup: setup({ trackKey: "t2" }), fits: false, why: "another track" },
    { setup: setup({ carKey: "c2" }), fits: false, why: "another car" },
  ])("a setup for $why fits: $fits", ({ setup: entry, fits }) => {
    expect(setupFits(entry, row())).toBe(fits);
  });

  it("accepts 2,5 as 2.5 and keeps Save off for abc", () => {
    const form = { ...emptyForm(), name: "Wet", rows: [{ key: "gt7.springFront", value: "2,5", unit: "Hz" }] };
    expect(formValid(form, true)).toBe(true);
    expect(saveParams(form, "s1").parameters).toEqual([{ key: "gt7.springFront", value: 2.5, unit: "Hz" }]);
    expect(formValid({ ...form, rows: [{ key: "k", value: "abc", unit: "" }] }, true)).toBe(false);
    expect(formValid(form, false)).toBe(false);
    expect(formValid({ ...form, name: "  " }, true)).toBe(false);
  });

  it("duplicates a track-specific setup with no matching source as having none", () => {
    const { form, sourceId } = duplicateForm(setup({ trackKey: "t9" }), [row()], "(copy)");
    expect(form.name).toBe("Base (copy)");
    expect(form.trackSpecific).toBe(true);
    expect(sourceId).toBe("");
    expect(duplicateForm(setup(), [row()], "(copy)").sourceId).toBe("s1");
  });
});

describe("session setup panel", () => {
  it.each([
    [row(), true, "the user's own live session with a game and a car"],
    [row({ driver: "Bia" }), false, "another driver's session"],
    [row({ source: "imported" }), false, "an imported session"],
    [row({ carKey: "" }), false, "no identified car"],
    [row({ gameId: "" }), false, "no game"],
  ])("offers association for %o: %s (%s)", (session, offered) => {
    expect(associableSession([row({ id: "other" }), session], "s1") !== undefined).toBe(offered);
  });

  it("offers nothing for a session the rows do not list", () => {
    expect(associableSession([row({ id: "other" })], "s1")).toBeUndefined();
  });

  it.each([
    [setup(), row(), false, "same car, no track"],
    [setup({ trackKey: "t1" }), row(), false, "same car and track"],
    [setup({ trackKey: "t2" }), row(), true, "another track"],
    [setup({ carKey: "c2" }), row(), true, "another car"],
    [setup({ gameId: "f1" }), row(), true, "another game"],
  ])("tells when the associated copy no longer fits: %s", (saved, session, changed) => {
    expect(contextChanged({ setup: saved, assignedMs: 1 }, [session], "s1")).toBe(changed);
  });

  it("says nothing changed without an association or without the session's row", () => {
    expect(contextChanged(null, [row()], "s1")).toBe(false);
    expect(contextChanged({ setup: setup({ carKey: "c2" }), assignedMs: 1 }, [], "s1")).toBe(false);
  });
});
