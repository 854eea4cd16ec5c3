// What a change of the link's status asks of the window, as a pure plan: the following flag,
// the own game's restore, the first driver-state report and the notifications.
import type { NotifyKind } from "../app/notify";
import type { RemoteStatus } from "./status";

export interface Notification {
  kind: NotifyKind;
  title: string;
  body: string;
}

export interface RemoteSteps {
  startFollowing: boolean; // the status became role `engineer`
  stopFollowing: boolean; // the status left role `engineer`: restore the own game
  sendDriverState: boolean; // sharing started
  notifications: Notification[];
}

type Translate = (key: string, values?: Record<string, string | number>) => string;

function engineerName(name: string, t: Translate): string {
  const trimmed = name.trim();
  return trimmed === "" ? t("notify.someone") : trimmed;
}

export function remoteSteps(previous: RemoteStatus, next: RemoteStatus, t: Translate): RemoteSteps {
  const wasEngineer = previous.role === "engineer";
  const isEngineer = next.role === "engineer";
  const notifications: Notification[] = [];
  if (previous.role === "sharing" && next.role === "sharing") {
    const before = new Set(previous.engineers.map((e) => e.id));
    const after = new Set(next.engineers.map((e) => e.id));
    for (const joined of next.engineers) {
      if (!before.has(joined.id)) notifications.push({ kind: "engineers", title: t("notify.joined", { name: engineerName(joined.name, t) }), body: "" });
    }
    for (const left of previous.engineers) {
      if (!after.has(left.id)) notifications.push({ kind: "engineers", title: t("notify.left", { name: engineerName(left.name, t) }), body: "" });
    }
  }
  if (previous.role === "engineer" && next.role === "engineer" && previous.state === "connected" && next.state === "reconnecting") {
    notifications.push({ kind: "driverLink", title: t("notify.driverLost"), body: t("notify.driverLostBody") });
  }
  return {
    startFollowing: isEngineer && !wasEngineer,
    stopFollowing: wasEngineer && !isEngineer,
    sendDriverState: next.role === "sharing" && previous.role !== "sharing",
    notifications,
  };
}
