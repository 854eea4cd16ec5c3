import { describe, expect, it } from "vitest";

import { type FirstRunReport, type NoticeReport, probeFirstRun, probeNotices } from "../support/first_run_probe";
import { distDir } from "../support/policy_probe";

describe("the first run and the Settings page on the release page", () => {
  let report: FirstRunReport;

  it("walks welcome, terms, wizard and tour, and the last ArrowRight returns to the starting page", async () => {
    report = await probeFirstRun(distDir());
    expect(report.consoleErrors).toEqual([]);
    expect(report.firstRun).toEqual(["welcome", "terms", "wizard", "tour"]);
    expect(report.tourSteps).toBe(12);
    expect(report.tourReturnedTo).toBe("dashboard");
    expect(report.stored).toEqual({ wizardDone: true, termsAccepted: 2, tourDone: 1 });
  });

  it("asks for the local network before a GT7 connect, then sends connectLive with the trimmed address", () => {
    const asked = report.connectRequests.indexOf("ensure_local_network");
    expect(asked).toBeGreaterThanOrEqual(0);
    expect(report.connectRequests.indexOf("engine_command connectLive")).toBeGreaterThan(asked);
    expect(report.connectLive).toEqual({ type: "connectLive", ip: "192.168.0.10", mode: "AUTO" });
  });

  it("exports the log, reports on the deployment's maker host only, and resets after its confirmation", () => {
    expect(report.logSaved).toBe("varnell-app-log.txt");
    expect(report.reportWithoutHost).toBe("Could not open the browser. Try again.");
    expect(report.reportWithHost).toBe("https://maker.test/en/report-bug?source=app&game=gt7&gameName=Gran+Turismo+7&version=0.7.0&platform=windows&screen=settings");
    expect(report.resetAsked).toBe(true);
    expect(report.resetReloaded).toBe(true);
    expect(report.groups).toEqual(["start", "race", "data", "system"]);
    expect(report.technicalOff).toEqual({ derived: false, antialiasUnderMore: true });
    expect(report.technicalOn).toEqual({ derived: true });
    expect(report.screenshots.length).toBeGreaterThanOrEqual(14);
  });
});

describe("the main window's notices on the release page", () => {
  it("turns each notice kind into its toast and notifies only while hidden, once per kind in 20 s", async () => {
    const report: NoticeReport = await probeNotices(distDir());
    expect(report.toasts).toEqual({
      connected: "Connected to GT7",
      connectionLost: "GT7 telemetry lost — reconnecting",
      packetDetected: "Packet ~ detected",
      playStationFound: "PlayStation found at 192.168.0.10",
      playStationNotFound: "No PlayStation found. Is GT7 running on the same network?",
      gameDetected: "EA SPORTS F1 25 detected — showing its dashboards.",
      sessionEnded: "Session ended: driving report ready (7 laps).",
      recordingStarted: "Recording started",
      recordingStopped: "Recording saved",
      error: "Your changes could not be saved, so the app stayed open. Try closing again.",
      trackLearned: "Track map learned",
      trackIdentified: "Track identified: Suzuka",
      referenceUpdated: "Reference lap updated (1:35.000)",
      lapCompleted: "Lap 3: 1:41.874",
    });
    expect(report.psIpField).toBe("192.168.0.10");
    expect(report.visibleNotified).toBe(0);
    expect(report.notified).toEqual([
      { title: "Game connection lost", body: "Varnell is trying to reconnect." },
      { title: "Session report ready", body: "4 laps analysed. Open Varnell to see it." },
    ]);
    const fragment = new URLSearchParams(report.reportFragment.slice(1));
    expect(fragment.get("errorId")).toMatch(/^vn-/);
    expect(fragment.get("where")).toBe("dashboard");
  });
});
