import { beforeAll, describe, expect, it } from "vitest";

import { distDir } from "../support/policy_probe";
import { probeRefusedDeployment, probeShell, type ShellReport } from "../support/shell_probe";

describe("the built page's start-up and window", () => {
  let report: ShellReport;
  beforeAll(async () => {
    report = await probeShell(distDir());
  });

  it("starts in order, detaches a page, goes inert in maintenance and shows the banners", () => {
    expect(report.consoleErrors).toEqual([]);
    // The dashboard viewer's own requests come when it appears, apart from start-up.
    // The link's status is asked once the remote chunk and the host are both there, whichever
    // comes last; it is checked apart.
    const viewer = new Set(["keep_awake", "is_fullscreen", "remote_status"]);
    const order = report.requests.filter((r) => r.what !== "save_document" && !viewer.has(r.what)).map((r) => r.what);
    expect(report.requests.filter((r) => r.what === "remote_status")).toHaveLength(1);
    expect(order).toEqual([
      "subscribe",
      "deployment_info",
      "app_info",
      "load_app_settings",
      "load_document",
      "engine_command setSettings",
      "engine_command setAutoRecord",
      "apply_retention",
      "engine_command requestSnapshot",
      "ensure_local_network",
      "engine_command detectGame",
      "engine_command requestSnapshot",
      "max_config",
      "overlay_shortcuts",
      "updater_status",
    ]);
    const at = (what: string) => report.requests.find((r) => r.what === what);
    expect(report.requests.filter((r) => r.what === "deployment_info")).toHaveLength(1);
    expect(at("keep_awake")?.params).toEqual({ on: true });
    expect(at("is_fullscreen")).toBeDefined();
    expect(at("load_document")?.params).toEqual({ game: "gt7" });
    expect(at("apply_retention")?.params).toEqual({ days: 30 });
    expect(at("engine_command detectGame")?.params).toEqual({ f1Port: 20777, forzaPort: 5300 });
    const waited = (at("engine_command detectGame")?.at ?? 0) - (at("engine_command requestSnapshot")?.at ?? 0);
    expect(waited).toBeGreaterThanOrEqual(1450);
    const saved = (at("save_document")?.at ?? 0) - (at("load_document")?.at ?? 0);
    expect(saved).toBeGreaterThanOrEqual(750);
    expect(saved).toBeLessThan(2000);
    expect(report.lang).toBe("en");
    expect(report.theme).toBe("dark");
    expect(report.detachWindow).toEqual({ page: "tools", title: "Varnell — Tools" });
    expect(report.pitwallSaved).toEqual({ windows: ["tools"], reopen: true });
    expect(report.inertAfterMaintenance).toBe(true);
    expect(report.clickWhileInert).toBe("Tools");
    expect(report.keyWhileInert).toBe("Tools");
    expect(report.focusInNotice).toBe(true);
    expect(report.updateBanner).toBe("Update available · 0.7.2");
    expect(report.persistenceBanner).toContain("Session could not be saved");
    expect(report.persistenceBanner).toContain("disk full");
    expect(report.restoreReport).toContain("Restore report");
    expect(report.restoreReport).toContain("<i>a warning</i>");
    expect(report.restoreReport).toContain("Backup restored: 3 sessions, 41 laps, 2 references, 5 events and 7 files added; 1 skipped.");
    expect(report.restoreReport).toContain("Saved setups: 4");
    expect(report.restoreReport).toContain("Dismiss restore report");
    expect(report.restoreAfterReload).toEqual({ retention: false, detectGame: false });
    expect(report.screenshots).toHaveLength(5);
  });

  it("loads the on-demand pages as modules of their own, all of them some 4 s after the first render", () => {
    // The voice player, Max and the peer link's store are chunks of their own that start-up
    // fetches at once, so they stay out of the script before the first paint but are there
    // when the window is; `link_error` is the part the link's store shares with the engineer
    // page's chunk.
    expect(report.scriptsAtReady).toEqual(["index", "link_error", "max", "remote", "voice"]);
    // Every on-demand page is fetched later, with the chunks the pages share. The bundler
    // names a chunk after one of its modules (a page whose module is an index.tsx becomes an
    // "index" chunk, a shared part the name of its first file), so only the chunks that
    // carry a page's or a part's own name are named here; the rest are counted. The first
    // run itself loads only when some of it is due, which it is not here; "backup_warnings",
    // "report_button" and "update_panel" are the window's parts it shows only when there is
    // something to show, which the settings page holds too.
    expect(report.scriptsLater).toEqual(
      expect.arrayContaining(["analysis", "backup_warnings", "connection_panel", "editor", "inspector", "online", "report_button", "settings", "tools", "tracks", "update_panel"]),
    );
    expect(report.scriptsLater.length).toBeGreaterThanOrEqual(19);
    expect(report.scriptsLater).not.toContain("first_run");
  });

  it("a pane shows its page under its title, sends no engine command and forgets itself on close", () => {
    const { pane } = report;
    expect(pane.title).toBe("Varnell — Telemetry inspector");
    expect(pane.page).toBe("inspector");
    expect(pane.topBar).toBe(false);
    expect(pane.methods).toContain("deployment_info");
    expect(pane.methods).not.toContain("engine_command");
    expect(pane.methods).not.toContain("apply_retention");
    expect(pane.methods).not.toContain("open_window");
    expect(pane.methods).not.toContain("updater_status");
    expect(pane.flushed).toEqual({ requestId: 5, ok: true });
    expect(pane.pitwallAfterClose).toEqual({ windows: ["tools"], reopen: true });
    expect(pane.uiScale).toBe("1.25");
    expect(pane.noAa).toBe(true);
    expect(pane.uncaught).toEqual([
      { level: "error", message: expect.stringMatching(/^ui: Uncaught Error: thrown in a timer @ http:\/\/127\.0\.0\.1:\d+\/assets\/index\.js:12$/) },
      { level: "warn", message: "ui: unhandled rejection nobody waits" },
    ]);
  });
});

describe("a shell that does not answer deployment_info", () => {
  it("starts the dashboard as before, having asked it once", async () => {
    const seen = await probeRefusedDeployment(distDir());
    expect(seen.consoleErrors).toEqual([]);
    expect(seen.viewer).toBe(true);
    expect(seen.methods.filter((m) => m === "deployment_info")).toHaveLength(1);
    expect(seen.methods).toContain("load_document");
  });
});
