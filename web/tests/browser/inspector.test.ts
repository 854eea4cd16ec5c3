import { describe, expect, it } from "vitest";

import { probeInspector } from "../support/inspector_probe";
import { distDir } from "../support/policy_probe";

describe("the telemetry inspector on the release page", () => {
  it("lists GT7's channels with live values, crosses packet B at level A and writes only changed cells", async () => {
    const report = await probeInspector(distDir());
    expect(report.consoleErrors).toEqual([]);
    expect(report.rows).toBe(185);
    expect(report.unavailableRows).toBeGreaterThan(0);
    expect(report.rpm).toBe("6400");
    expect(report.rpmAvailable).toBe("✓");
    expect(report.levelA).toEqual({ packetB: "✕", system: "✓" });
    // Identical frames change no value or availability text; only the changed channels'
    // "Updated" cells tick, at most 10 times a second each.
    expect(report.steadyWrites.value).toBe(0);
    expect(report.steadyWrites.available).toBe(0);
    expect(report.steadyWrites.updated).toBeLessThanOrEqual(4 * 11);
    expect(report.rpmOnlyValueWrites).toBe(1);
    expect(report.filtered).toBeGreaterThan(0);
    expect(report.filtered).toBeLessThan(185);
  });
});
