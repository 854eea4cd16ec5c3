// Switches the dashboard document to the game the engine reports.
import type { EngineStatus } from "../host/telemetry";

const kLiveStates = new Set(["CONNECTED", "PACKETS_RECEIVED"]);

export interface FollowWorld {
  documentGame: () => string;
  gameAuto: () => boolean;
  following: () => boolean;
  switchGame: (game: string) => void;
}

// Returns the status listener; it remembers the last source and game it saw.
export function gameFollower(world: FollowWorld): (status: EngineStatus | null) => void {
  let last: string | undefined;
  return (status) => {
    if (!status || typeof status.game !== "string" || status.game === "") return;
    const source = typeof status.source === "string" ? status.source : "";
    const replayed = source === "demo" || source === "replay";
    const live = !replayed && source !== "none" && source !== "" && kLiveStates.has(String(status.state));
    if (!replayed && !live) return;
    const pair = `${source}|${status.game}`;
    if (pair === last) return;
    last = pair;
    if (status.game === world.documentGame() || world.following()) return;
    if (live && !world.gameAuto()) return;
    world.switchGame(status.game);
  };
}
