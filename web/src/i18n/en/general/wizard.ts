// The connection wizard.
import type { Table } from "../../table";

export default (): Table => ({
  "wizard.failed": "No telemetry received yet",
  "wizard.found": "Game found",
  "wizard.p1.b1": "The device running this app and the game must be on the same network.",
  "wizard.p1.b2": "Switch on the telemetry output in the game's settings.",
  "wizard.p1.b3": "GT7 shows the PlayStation's address in its network settings.",
  "wizard.p1.body":
    "The app reads the telemetry of Gran Turismo 7, F1 25, Forza Motorsport, Forza Horizon 4/5/6, Assetto Corsa, Assetto Corsa Competizione, Assetto Corsa EVO, Automobilista 2, Le Mans Ultimate and iRacing. Each game has its own dashboards.",
  "wizard.p2.title": "Game and connection",
  "wizard.p3.title": "Status",
  "wizard.packet": "Packet {p}",
  "wizard.pps": "{n} packets/sec",
  "wizard.receiving": "Receiving telemetry",
  "wizard.skip": "Skip for now",
  "wizard.tips": "Check that the game is running, the telemetry output is on and the address is right.",
  "wizard.title": "Connect your game",
});
