// The connection wizard.
import { family } from "../../table";

export default family("wizard", {
  failed: "No telemetry received yet",
  found: "Game found",
  "p1.b1": "The device running this app and the game must be on the same network.",
  "p1.b2": "Switch on the telemetry output in the game's settings.",
  "p1.b3": "GT7 shows the PlayStation's address in its network settings.",
  "p1.body": "The app reads the telemetry of Gran Turismo 7, F1 25, Forza Motorsport, Forza Horizon 4/5/6, Assetto Corsa, Assetto Corsa Competizione, Assetto Corsa EVO, Automobilista 2, Le Mans Ultimate and iRacing. Each game has its own dashboards.",
  "p2.title": "Game and connection",
  "p3.title": "Status",
  packet: "Packet {p}",
  pps: "{n} packets/sec",
  receiving: "Receiving telemetry",
  skip: "Skip for now",
  tips: "Check that the game is running, the telemetry output is on and the address is right.",
  title: "Connect your game",
});
