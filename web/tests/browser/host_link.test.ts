import { describe, expect, it } from "vitest";

import { probeHost } from "../support/host_probe";
import { distDir } from "../support/policy_probe";

describe("the built page's host link", () => {
  it("subscribes, paces frames, answers flush, and bridges over a WebSocket or to nothing", async () => {
    const report = await probeHost(distDir());
    expect(report.consoleErrors.filter((text) => !text.includes("WebSocket"))).toEqual([]);
    expect(report.desktopHost).toBe("desktop");
    expect(report.subscribe).toBe(true);
    expect(report.desktopPlatform).toBe("windows");
    expect(report.desktopOrder.slice(0, 4)).toEqual(["subscribe", "deployment_info", "app_info", "load_app_settings"]);
    expect(report.acksFor5Frames).toBe(1);
    expect(report.flushed).toEqual({ requestId: 7, ok: true });
    expect(report.unknownRequest).toEqual({ failure: { code: "unknownRequest", message: "unknown request: no_such_method" } });
    expect(report.unansweredRequest).toEqual({ value: null });
    expect(report.wsHost).toBe("ws");
    // The development bridge is asked for the deployment values first, as the desktop is.
    expect(report.firstWs).toEqual({ id: 1, method: "deployment_info", params: {} });
    expect(report.reconnectMs).toBeGreaterThanOrEqual(950);
    expect(report.reconnectMs).toBeLessThan(3_000);
    expect(report.closedPortHost).toBe("none");
    expect(report.closedPortSockets).toBe(1);
  });
});
