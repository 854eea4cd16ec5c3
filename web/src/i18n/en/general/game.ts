// Choosing the game.
import type { Table } from "../../table";

export default (): Table => ({
  "game.auto": "Detect automatically",
  "game.autoTip": "Find the running game by itself and connect to it.",
  "game.dashboards": "Dashboards of {game}",
  "game.detect": "Detect game",
  "game.detect.help": "Listen on the games' ports and tell which one is sending telemetry.",
  "game.detecting": "Detecting…",
  "game.label": "Game",
  "game.pcIp": "Address of the PC running the game",
  "game.port": "UDP port",
  "game.privacy": "Telemetry stays on your network; nothing is sent to the internet.",
  "game.setup": "How to turn on telemetry in {game}",
  "game.thisDevice": "This device",
  "game.windowsOnly": "{game} runs only on a Windows PC.",
});
