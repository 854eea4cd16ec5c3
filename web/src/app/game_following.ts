// Switches the dashboard document to the game the engine reports.
import type { EngineStatus } from "../host/telemetry";

const kLiveStates = new Set(["CONNECTED", "PACKETS_RECEIVED"]);

export interface FollowWorld {
  documentGame: () => string;
  gameAuto: () => boolean;
  following: () => boolean;
  switchGame: (game: string) => void;
}

// The game the engine is running whose document the window shows: a demo's or a replay's
// game, or a live game's when the game is followed automatically; none otherwise.
export function runningGame(status: EngineStatus | null, gameAuto: boolean): string | undefined {
  if (!status) return undefined;
  const source = typeof status.source === "string" ? status.source : "";
  const replayed = source === "demo" || source === "replay";
  const live = !replayed && source !== "none" && source !== "" && kLiveStates.has(String(status.state));
  if (replayed || (live && gameAuto)) return status.game;
  return undefined;
}

// The game whose document the window should hold now: the running game wins over the
// settings' game, so that a switch the start-up asks for never undoes the follower's.
export function wantedGame(status: EngineStatus | null, gameAuto: boolean, following: boolean, settingsGame: string): string {
  return (!following && runningGame(status, gameAuto)) || settingsGame;
}

// Returns the status listener; it remembers the last source and game it saw.
export function gameFollower(world: FollowWorld): (status: EngineStatus | null) => void {
  let last: string | undefined;
  return (status) => {
    const game = runningGame(status, world.gameAuto());
    if (game === undefined || !status) return;
    const pair = `${String(status.source)}|${game}`;
    if (pair === last) return;
    last = pair;
    if (game === world.documentGame() || world.following()) return;
    world.switchGame(game);
  };
}
