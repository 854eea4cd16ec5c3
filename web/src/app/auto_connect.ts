// Connects to the settings' game without asking, at start-up.
import { gameById } from "../registry";
import type { AppSettings } from "../settings/defaults";

export interface ConnectWorld {
  engineCommand: (cmd: Record<string, unknown> & { type: string }) => void;
  ensureLocalNetwork: () => Promise<boolean>;
}

export async function autoConnect(settings: AppSettings, world: ConnectWorld): Promise<void> {
  const transport = gameById(settings.game)?.transport.kind;
  const live = { type: "connectLive", ip: settings.psIp, mode: settings.packetMode };
  let cmd: (Record<string, unknown> & { type: string }) | undefined;
  if (transport === "gt7Heartbeat" && settings.psIp !== "") cmd = live;
  else if (settings.gameAuto) cmd = { type: "detectGame", f1Port: settings.gameConn.f1Port, forzaPort: settings.gameConn.forzaPort };
  else if (transport !== "gt7Heartbeat") {
    const game = settings.game;
    const ip = game === "ac" ? settings.gameConn.acIp : null;
    if (game === "ac" && !ip) return;
    const port = game === "f1" ? settings.gameConn.f1Port : game === "forza" || game === "fh" ? settings.gameConn.forzaPort : null;
    cmd = { type: "connectGame", game, ip, port };
  }
  if (!cmd) return;
  const sharedMemory = cmd.type === "connectGame" && transport === "sharedMemory";
  if (!sharedMemory && !(await world.ensureLocalNetwork())) return;
  world.engineCommand(cmd);
}
