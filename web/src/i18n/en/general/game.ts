// Choosing the game.
import { family } from "../../table";

export default family("game", {
  auto: "Detect automatically",
  autoTip: "Find the running game by itself and connect to it.",
  dashboards: "Dashboards of {game}",
  detect: "Detect game",
  "detect.help": "Listen on the games' ports and tell which one is sending telemetry.",
  detecting: "Detecting…",
  label: "Game",
  pcIp: "Address of the PC running the game",
  port: "UDP port",
  privacy: "Telemetry stays on your network; nothing is sent to the internet.",
  setup: "How to turn on telemetry in {game}",
  thisDevice: "This device",
  windowsOnly: "{game} runs only on a Windows PC.",
});
