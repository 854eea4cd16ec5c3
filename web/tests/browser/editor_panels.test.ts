import { describe, expect, it } from "vitest";

import { probePanels } from "../support/panels_probe";
import { distDir } from "../support/policy_probe";

describe("the editor's panels and dialogs on the release page", () => {
  it("merges colour edits, refuses a bad import, exports, drops a late restore and undoes a start over", async () => {
    const report = await probePanels(distDir());
    if (process.env.VARNELL_SHOW_REPORT) console.log(JSON.stringify(report));
    expect(report.consoleErrors).toEqual([]);
    expect(report.colourEditsUndoSteps).toBe(1);
    expect({ changed: report.badImportChanged, toast: report.badImportToast }).toEqual({ changed: false, toast: "This file is not a valid dashboard." });
    expect(report.exportKind).toBe("orvane7-screen");
    expect(report.exportName).toMatch(/\.gt7screen\.json$/);
    expect(report.restoreAfterSwitchDropped).toBe(true);
    expect(report.resetUndone).toBe(true);
    expect(report.screenshots).toHaveLength(8);
  });
});
