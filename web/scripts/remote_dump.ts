// The remote engineer page's dump kinds: what one status change asks (the flag changes and the
// notifications) and the text of a link failure.
import { readFileSync } from "node:fs";

import { translate } from "../src/i18n";
import { towerColumns, towerRows } from "../src/pages/engineer/tower";
import { linkErrorKey } from "../src/remote/link_error";
import { remoteSteps } from "../src/remote/steps";
import { readRemoteStatus } from "../src/remote/status";
import { rankedCars } from "../src/widgets/standings";

const en = (key: string, values?: Record<string, string | number>) => translate("en", key, values);

export function dumpRemoteStep(args: string[]): { following: string; restoreOwnGame: boolean; sendDriverState: boolean; notifications: string[] } {
  if (args[0] === undefined || args[1] === undefined) throw new Error("remote-step: PREV-JSON NEXT-JSON");
  const previous = readRemoteStatus(JSON.parse(args[0]));
  const next = readRemoteStatus(JSON.parse(args[1]));
  const steps = remoteSteps(previous, next, en);
  const following = steps.startFollowing ? "set" : steps.stopFollowing ? "cleared" : "unchanged";
  return {
    following,
    restoreOwnGame: steps.stopFollowing,
    sendDriverState: steps.sendDriverState,
    notifications: steps.notifications.map((n) => (n.body === "" ? n.title : `${n.title}: ${n.body}`)),
  };
}

// The message key, or the text itself when it is shown unchanged.
export function dumpLinkError(args: string[]): string {
  if (args[0] === undefined) throw new Error("link-error: TEXT");
  return linkErrorKey(args[0]) ?? args[0];
}

// The engineer page's timing tower over a standings file (an array of standings): its columns
// and each row's cell texts, in English.
export function dumpEngineerTower(args: string[]): { columns: string[]; rows: Record<string, string>[] } {
  if (args[0] === undefined) throw new Error("engineer-tower: FILE");
  const standings: unknown = JSON.parse(readFileSync(args[0], "utf8"));
  const cars = rankedCars(Array.isArray(standings) ? standings : []);
  const columns = towerColumns(cars);
  return { columns, rows: towerRows(cars, columns, en).map((row) => row.cells as Record<string, string>) };
}
