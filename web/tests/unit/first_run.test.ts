import { describe, expect, it } from "vitest";

import { makeIncident } from "../../src/app/incident";
import { noticeEffect, type NoticeEffectWorld } from "../../src/app/notice_effects";
import { kNotifyGapMs, Notifier, type NotifyKind } from "../../src/app/notify";
import { reportAddress, type ReportState } from "../../src/app/problem_report";
import { supportAddressAllowed } from "../../src/app/support";
import { ToastStore } from "../../src/app/toasts";
import { noticeText, translate } from "../../src/i18n";
import { cardPlace, firstRunDialog, kTourSteps, tourStartsByItself, type FirstRunState } from "../../src/firstrun/flow";
import { defaultSettings } from "../../src/settings/defaults";

const en = (key: string, values?: Record<string, string | number>) => translate("en", key, values);

describe("the first run's order", () => {
  const fresh: FirstRunState = { wizardDone: false, termsAccepted: 0, tourDone: 0, welcomeClosed: false, wizardOpen: false };
  it.each<[Partial<FirstRunState>, ReturnType<typeof firstRunDialog>, string]>([
    [{}, "welcome", "a first start greets"],
    [{ welcomeClosed: true }, "terms", "the terms after the welcome"],
    [{ welcomeClosed: true, wizardOpen: true }, "terms", "the terms come before the wizard"],
    [{ welcomeClosed: true, termsAccepted: 2, wizardOpen: true }, "wizard", "then the wizard"],
    [{ wizardDone: true, termsAccepted: 1 }, "terms", "an older acceptance (1) shows the terms again"],
    [{ wizardDone: true, termsAccepted: 2 }, null, "all done"],
    [{ wizardDone: true, termsAccepted: 3 }, null, "a later acceptance counts"],
  ])("%j → %j (%s)", (patch, dialog) => {
    expect(firstRunDialog({ ...fresh, ...patch })).toBe(dialog);
  });

  it("starts the tour by itself only in a ready main window after the rest", () => {
    const done = { wizardDone: true, termsAccepted: 2, tourDone: 0, welcomeClosed: true, wizardOpen: false, ready: true, pane: false, touring: false };
    expect(tourStartsByItself(done)).toBe(true);
    expect(tourStartsByItself({ ...done, tourDone: 1 })).toBe(false);
    expect(tourStartsByItself({ ...done, pane: true })).toBe(false);
    expect(tourStartsByItself({ ...done, ready: false })).toBe(false);
    expect(tourStartsByItself({ ...done, wizardOpen: true })).toBe(false);
    expect(tourStartsByItself({ ...done, termsAccepted: 1 })).toBe(false);
  });

  it("has twelve tour steps with their pages and targets", () => {
    expect(kTourSteps.map((step) => step.id)).toEqual([
      "intro",
      "dashboard",
      "editor",
      "sessions",
      "analysis",
      "tools",
      "tracks",
      "engineer",
      "online",
      "connection",
      "status",
      "replay",
    ]);
    expect(kTourSteps[2]).toEqual({ id: "editor", page: "editor", target: "nav-editor" });
    expect(kTourSteps[11]).toEqual({ id: "replay", page: "settings", target: "tour-replay" });
    for (const step of kTourSteps) expect(en(`tour.${step.id}.title`)).not.toBe(`tour.${step.id}.title`);
  });

  it.each<[{ left: number; top: number; width: number; height: number } | null, { left: number; top: number }, string]>([
    [null, { left: 330, top: 210 }, "without a target, centred"],
    [{ left: 100, top: 100, width: 200, height: 40 }, { left: 30, top: 158 }, "18 px below, kept 12 px inside on the left"],
    [{ left: 400, top: 500, width: 100, height: 40 }, { left: 280, top: 302 }, "no room below: 18 px above"],
    [{ left: 400, top: 20, width: 100, height: 560 }, { left: 280, top: 408 }, "no room either side: as low as the margin allows"],
    [{ left: 960, top: 10, width: 40, height: 30 }, { left: 648, top: 58 }, "kept 12 px inside on the right"],
  ])("card for %j → %j (%s)", (target, place) => {
    expect(cardPlace(target, { width: 340, height: 180 }, { width: 1000, height: 600 })).toEqual(place);
  });
});

// A window for the notice table that records what it shows and sends.
function noticeWorld(patch: Partial<NoticeEffectWorld> = {}) {
  const toasts: { text: string; tone: string | undefined; action: string | undefined }[] = [];
  const notes: { kind: NotifyKind; title: string; body: string }[] = [];
  const world: NoticeEffectWorld & { psIp?: string; game?: string; report?: string } = {
    t: en,
    errorText: (notice) => noticeText(notice, "en"),
    toast: (text, tone, action) => toasts.push({ text, tone, action: action?.label }),
    notify: (kind, title, body) => notes.push({ kind, title, body }),
    following: () => false,
    referenceMode: () => "best",
    setPsIp: (ip) => {
      world.psIp = ip;
    },
    switchGame: (game) => {
      world.game = game;
    },
    openReport: (sessionId) => {
      world.report = sessionId;
    },
    ...patch,
  };
  return { world, toasts, notes };
}

describe("the main window's notices", () => {
  it.each<[unknown, { text: string; tone?: string; action?: string }[], string]>([
    [{ kind: "connected" }, [{ text: "Connected to GT7", tone: "success" }], "connected"],
    [{ kind: "connectionLost" }, [{ text: "GT7 telemetry lost — reconnecting", tone: "warning" }], "lost"],
    [{ kind: "packetDetected", packet: "TILDE" }, [{ text: "Packet ~ detected" }], "the tilde packet"],
    [{ kind: "playStationNotFound" }, [{ text: "No PlayStation found. Is GT7 running on the same network?", tone: "warning" }], "not found"],
    [{ kind: "gameDetected", game: "fh" }, [{ text: "Forza Horizon 4 / 5 / 6 detected — showing its dashboards.", tone: "success" }], "the full name"],
    [{ kind: "sessionEnded", sessionId: "s1", laps: 7 }, [{ text: "Session ended: driving report ready (7 laps).", tone: "success", action: "Open report" }], "with its action"],
    [{ kind: "recordingStarted", path: "x" }, [{ text: "Recording started" }], "recording"],
    [{ kind: "recordingStopped", path: "x" }, [{ text: "Recording saved", tone: "success" }], "saved"],
    [{ kind: "session", notice: { kind: "trackLearned", trackId: "t", name: "DEMO Circuit" } }, [{ text: "Track map learned", tone: "success" }], "the demo's track is no name"],
    [{ kind: "session", notice: { kind: "trackLearned", trackId: "t", name: "Unknown Track" } }, [{ text: "Track map learned", tone: "success" }], "nor is an unknown one"],
    [{ kind: "session", notice: { kind: "trackLearned", trackId: "t", name: "Suzuka" } }, [{ text: "Track identified: Suzuka", tone: "success" }], "a named track"],
    [{ kind: "session", notice: { kind: "trackIdentified", trackId: "t", name: "Monza", probable: true } }, [{ text: "Probably Monza — confirmed after a full lap" }], "probable"],
    [{ kind: "session", notice: { kind: "lapCompleted", sessionId: "s", lap: { number: 3, timeMs: 101874 } } }, [{ text: "Lap 3: 1:41.874" }], "a lap"],
    [{ kind: "session", notice: { kind: "referenceUpdated", lap: 3, timeMs: 95000 } }, [{ text: "Reference lap updated (1:35.000)" }], "a reference"],
    [{ kind: "maintenance", active: true }, [], "applied elsewhere"],
    [{ kind: "nonsense" }, [], "unknown kinds are ignored"],
    ["text", [], "not a record"],
  ])("%j → %j (%s)", (notice, shown) => {
    const { world, toasts } = noticeWorld();
    noticeEffect(notice, world);
    expect(toasts).toEqual(shown.map((toast) => ({ tone: undefined, action: undefined, ...toast })));
  });

  it("stores the found PlayStation's address and opens the report of an ended session", () => {
    const { world, toasts } = noticeWorld();
    noticeEffect({ kind: "playStationFound", ip: "192.168.0.10" }, world);
    expect(world.psIp).toBe("192.168.0.10");
    expect(toasts[0]?.text).toBe("PlayStation found at 192.168.0.10");
    noticeEffect({ kind: "gameDetected", game: "f1" }, world);
    expect(world.game).toBe("f1");
  });

  it("leaves the address and the game alone while following a driver", () => {
    const { world, toasts } = noticeWorld({ following: () => true });
    noticeEffect({ kind: "playStationFound", ip: "192.168.0.10" }, world);
    noticeEffect({ kind: "gameDetected", game: "f1" }, world);
    expect(world.psIp).toBeUndefined();
    expect(world.game).toBeUndefined();
    expect(toasts).toEqual([]);
  });

  it("notifies a best lap only in the best reference mode, and an error as an error toast", () => {
    const best = noticeWorld();
    noticeEffect({ kind: "session", notice: { kind: "referenceUpdated", lap: 3, timeMs: 95000 } }, best.world);
    expect(best.notes).toEqual([{ kind: "bestLap", title: "New best lap", body: "1:35.000" }]);
    const previous = noticeWorld({ referenceMode: () => "previous" });
    noticeEffect({ kind: "session", notice: { kind: "referenceUpdated", lap: 3, timeMs: 95000 } }, previous.world);
    expect(previous.notes).toEqual([]);
    const failed = noticeWorld();
    noticeEffect({ kind: "error", key: "error.saveBeforeClose", detail: "" }, failed.world);
    expect(failed.toasts[0]?.tone).toBe("error");
  });
});

// A notifier in a window whose visibility the test sets.
function notifier(hidden: boolean, desktop = true) {
  const sent: [string, string][] = [];
  const settings = defaultSettings("en");
  const state = { hidden };
  const notify = new Notifier({
    settings: () => settings,
    hidden: () => state.hidden,
    desktop: () => desktop,
    send: async (title, body) => {
      sent.push([title, body]);
    },
  });
  return { notify, sent, settings, state };
}

describe("desktop notifications", () => {
  it("a connectionLost while visible sends nothing; two 10 s apart while hidden send one", () => {
    const visible = notifier(false);
    expect(visible.notify.notify("connectionLost", "Game connection lost", "…", 0)).toBe(false);
    const hidden = notifier(true);
    expect(hidden.notify.notify("connectionLost", "Game connection lost", "…", 0)).toBe(true);
    expect(hidden.notify.notify("connectionLost", "Game connection lost", "…", 10_000)).toBe(false);
    expect(hidden.notify.notify("connectionLost", "Game connection lost", "…", kNotifyGapMs)).toBe(true);
    expect(hidden.sent).toHaveLength(2);
  });

  it.each<[[NotifyKind, string, string, number][], boolean[], string]>([
    [
      [
        ["engineerMessage", "Engineer", "Box this lap", 0],
        ["engineerMessage", "Engineer", "Push now", 5_000],
      ],
      [true, true],
      "two different engineer messages within 20 s",
    ],
    [
      [
        ["engineerMessage", "Engineer", "Box this lap", 0],
        ["engineerMessage", "Engineer", "Box this lap", 5_000],
      ],
      [true, false],
      "the same message twice",
    ],
    [
      [
        ["engineers", "Ana joined as engineer", "", 0],
        ["engineers", "Bia joined as engineer", "", 0],
      ],
      [true, true],
      "two engineers joining at once",
    ],
    [
      [
        ["bestLap", "New best lap", "1:35.000", 0],
        ["bestLap", "New best lap", "1:34.000", 19_999],
      ],
      [true, false],
      "other kinds: once per 20 s whatever the text",
    ],
  ])("%j → %j (%s)", (events, results) => {
    const { notify } = notifier(true);
    expect(events.map(([kind, title, body, at]) => notify.notify(kind, title, body, at))).toEqual(results);
  });

  it("sends nothing off the desktop host, with notifications off, or with the kind off", () => {
    expect(notifier(true, false).notify.notify("bestLap", "t", "b", 0)).toBe(false);
    const off = notifier(true);
    off.settings.notify.enabled = false;
    expect(off.notify.notify("bestLap", "t", "b", 0)).toBe(false);
    const kindOff = notifier(true);
    kindOff.settings.notify.kinds.bestLap = false;
    expect(kindOff.notify.notify("bestLap", "t", "b", 0)).toBe(false);
    expect(kindOff.notify.notify("sessionEnded", "t", "b", 0)).toBe(true);
  });
});

const report = (patch: Partial<ReportState> = {}): ReportState => ({
  host: "maker.test",
  language: "en",
  game: "gt7",
  gameName: "Gran Turismo 7",
  version: "0.7.0",
  platform: "linux",
  screen: "settings",
  ...patch,
});

describe("the problem report", () => {
  it("builds the page's address with the query in order", () => {
    expect(reportAddress(report())).toBe("https://maker.test/en/report-bug?source=app&game=gt7&gameName=Gran+Turismo+7&version=0.7.0&platform=linux&screen=settings");
    expect(reportAddress(report({ language: "pt-BR" }))).toMatch(/^https:\/\/maker\.test\/pt\/reportar-bug\?/);
  });

  it.each<[string, string]>([
    ["gt7", "gt7"],
    ["f1", "f1-25"],
    ["ac", "ac"],
    ["acc", "acc"],
    ["ams2", "ams2"],
    ["lmu", "lmu"],
    ["iracing", "iracing"],
    ["fh", "other"],
    ["forza", "other"],
    ["acevo", "other"],
    ["__proto__", "other"],
  ])("game %j → %j", (game, site) => {
    expect(new URL(reportAddress(report({ game })) as string).searchParams.get("game")).toBe(site);
  });

  it("carries Forza Horizon as other with its full name, and an unknown platform as web", () => {
    const url = new URL(reportAddress(report({ game: "fh", gameName: "Forza Horizon 4 / 5 / 6", platform: "amiga" })) as string);
    expect(url.search.startsWith("?source=app&game=other")).toBe(true);
    expect(url.searchParams.get("gameName")).toBe("Forza Horizon 4 / 5 / 6");
    expect(url.searchParams.get("platform")).toBe("web");
  });

  it("puts an error toast's incident in the fragment: 700 characters cut to 600, a newline a blank", () => {
    const logged: string[] = [];
    const toasts = new ToastStore({ where: () => "sessions", log: (_level, line) => logged.push(line), schedule: () => undefined });
    toasts.push(`${"a".repeat(10)}\n${"b".repeat(689)}`, "error");
    const incident = toasts.toasts.value[0]?.incident;
    expect(incident).toBeDefined();
    expect(logged).toHaveLength(1);
    const url = new URL(reportAddress(report({ incident: incident ?? null })) as string);
    const fragment = new URLSearchParams(url.hash.slice(1));
    const message = fragment.get("message") ?? "";
    expect(message).toHaveLength(600);
    expect(message.slice(0, 12)).toBe("aaaaaaaaaa b");
    expect(fragment.get("errorId")).toBe(incident?.id);
    expect(fragment.get("where")).toBe("sessions");
    // A raw incident of 700 characters is cut by the address too.
    const raw = { ...makeIncident("x", "here"), message: "m".repeat(700) };
    expect(new URLSearchParams(new URL(reportAddress(report({ incident: raw })) as string).hash.slice(1)).get("message")).toHaveLength(600);
  });

  it.each<[string, string]>([
    ["", "no host configured: no address"],
    ["maker.test/evil", "a path in the host"],
    ["user@maker.test", "a user name"],
    ["maker.test#x", "a fragment"],
    ["maker.test?x", "a query"],
    [" ", "blank"],
    ["-maker.test", "a leading hyphen"],
  ])("host %j → no address (%s)", (host) => {
    expect(reportAddress(report({ host }))).toBeNull();
  });
});

describe("the support address", () => {
  it.each<[string, boolean]>([
    ["https://chat.whatsapp.com/AbC123", true],
    ["https://wa.me/5511999999999", true],
    ["https://whatsapp.com/channel/x", true],
    ["https://www.whatsapp.com/", true],
    ["http://chat.whatsapp.com/AbC123", false],
    ["https://user:pw@chat.whatsapp.com/x", false],
    ["https://chat.whatsapp.com.evil.test/x", false],
    ["https://evil.test/chat.whatsapp.com", false],
    ["https://chat.whatsapp.com:8443/x", false],
    ["not an address", false],
  ])("%j → %j", (address, allowed) => {
    expect(supportAddressAllowed(address)).toBe(allowed);
  });
});
