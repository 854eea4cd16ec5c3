// The main window's toasts and notifications for the engine's notices. `maintenance`,
// `dataRestored`, `persistence` and the track-outline cache are applied first by
// `applyNotice`; this adds what the user sees. Other notice kinds are ignored.
import { gameById } from "../registry";
import { isRecord } from "../host/types";
import { lapTimeText } from "../viewer/time_text";
import type { NotifyKind } from "./notify";
import { packetName } from "./status_badge";
import type { ToastAction } from "./toasts";

type Tone = "info" | "success" | "warning" | "error";

export interface NoticeEffectWorld {
  t: (key: string, values?: Record<string, string | number>) => string;
  errorText: (notice: { key: string; detail?: string }) => string;
  toast: (text: string, tone?: Tone, action?: ToastAction) => void;
  notify: (kind: NotifyKind, title: string, body: string) => void;
  following: () => boolean; // this app follows a driver as remote engineer
  referenceMode: () => string;
  setPsIp: (ip: string) => void;
  switchGame: (game: string) => void;
  openReport: (sessionId: string) => void;
}

const text = (value: unknown) => (typeof value === "string" ? value : "");
const number = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : 0);

function sessionNotice(notice: Record<string, unknown>, world: NoticeEffectWorld): void {
  const { t } = world;
  switch (notice.kind) {
    case "trackLearned": {
      const name = text(notice.name);
      if (name !== "" && name !== "Unknown Track" && name !== "DEMO Circuit") world.toast(t("toast.trackIdentified", { name }), "success");
      else world.toast(t("toast.trackLearned"), "success");
      return;
    }
    case "trackIdentified": {
      const name = text(notice.name);
      if (notice.probable === true) world.toast(t("toast.trackProbable", { name }));
      else world.toast(t("toast.trackIdentified", { name }), "success");
      return;
    }
    case "referenceUpdated": {
      const time = lapTimeText(number(notice.timeMs));
      if (world.referenceMode() === "best") world.notify("bestLap", t("notify.bestTitle"), t("notify.bestLap", { time }));
      world.toast(t("toast.referenceUpdated", { time }));
      return;
    }
    case "lapCompleted": {
      const lap = isRecord(notice.lap) ? notice.lap : {};
      world.toast(t("toast.lapCompleted", { n: number(lap.number), time: lapTimeText(number(lap.timeMs)) }));
      return;
    }
    default:
  }
}

export function noticeEffect(notice: unknown, world: NoticeEffectWorld): void {
  if (!isRecord(notice)) return;
  const { t } = world;
  switch (notice.kind) {
    case "connected":
      world.toast(t("toast.connected"), "success");
      return;
    case "connectionLost":
      world.notify("connectionLost", t("notify.connTitle"), t("notify.connBody"));
      world.toast(t("toast.connectionLost"), "warning");
      return;
    case "packetDetected":
      world.toast(t("toast.packetDetected", { p: packetName(text(notice.packet)) }));
      return;
    case "playStationFound": {
      if (world.following()) return;
      const ip = text(notice.ip);
      world.setPsIp(ip);
      world.toast(t("toast.psFound", { ip }), "success");
      return;
    }
    case "playStationNotFound":
      world.toast(t("toast.psNotFound"), "warning");
      return;
    case "gameDetected": {
      if (world.following()) return;
      const game = gameById(text(notice.game));
      if (!game) return;
      world.switchGame(game.id);
      world.toast(t("toast.gameDetected", { game: game.name }), "success");
      return;
    }
    case "sessionEnded": {
      const laps = number(notice.laps);
      const sessionId = text(notice.sessionId);
      world.notify("sessionEnded", t("notify.reportTitle"), t("notify.reportBody", { laps }));
      world.toast(t("toast.sessionEnded", { laps }), "success", { label: t("report.open"), run: () => world.openReport(sessionId) });
      return;
    }
    case "recordingStarted":
      world.toast(t("toast.recordingStarted"));
      return;
    case "recordingStopped":
      world.toast(t("toast.recordingStopped"), "success");
      return;
    case "error":
      world.toast(world.errorText({ key: text(notice.key), detail: text(notice.detail) }), "error");
      return;
    case "session":
      if (isRecord(notice.notice)) sessionNotice(notice.notice, world);
      return;
    default:
  }
}
