import { describe, expect, it } from "vitest";

import { kWorldCircuits } from "../../src/pages/tracks/datasets";
import { distDir } from "../support/policy_probe";
import { probeTracks } from "../support/tracks_probe";

describe("the tracks page on the release page", () => {
  it("updates from the same-origin fixture datasets, goes offline with the server, and edits, exports and imports a learned track", async () => {
    const report = await probeTracks(distDir());
    expect(report.consoleErrors).toEqual([]);
    // Exactly the allowed requests: 25 circuits, the index and signatures, the two kept tracks.
    expect(report.paths).toEqual([
      ...kWorldCircuits.map((name) => `world/${name}.csv`),
      "gt7/index.json",
      "gt7/signatures.json",
      "gt7/tracks/spa-gp.json",
      "gt7/tracks/monza_1.json",
    ]);
    expect(report.cookies).toBe(false);
    expect({
      requests: report.requests,
      skipped: report.skipped,
      worldFiles: report.worldFiles,
      bundles: report.bundles,
      toast: report.toast,
      offlineToast: report.offlineToast,
      exportName: report.exportName,
    }).toEqual({
      requests: 29,
      skipped: 1,
      worldFiles: 25,
      bundles: 2,
      toast: "success",
      offlineToast: "warning",
      exportName: "Spa_GP_Night.varnelltrack.json",
    });
    expect(report.bundle).toEqual({
      meta: { updated_at: "2026-12-01" },
      edges: [{ x: 1, z: 2, hx: 0, hz: 1, side: "left", kind: "kerb" }],
      corners: [{ name: "La Source", apex: 0.5 }],
      sections: [],
    });
    expect(report.offlineText).toMatch(/^Could not download the track data \(.+\)$/);
    expect(report.afterSteps.packsChanged).toBe(2);
    expect(report.rename).toEqual({ type: "trackRename", id: "t1", name: "Spa Night", layout: "" });
    expect(report.sectors).toMatchObject({ type: "trackSetSectors", id: "t1" });
    expect((report.sectors as { boundaries: number[] }).boundaries[0]).toBeCloseTo(0.125, 2);
    expect(report.imported).toEqual({ type: "trackImport", json: '{"schemaVersion":1,"name":"Imported"}' });
    expect(report.screenshots).toHaveLength(3);
  });
});
