// Voice settings of the race engineer.
import { family } from "../../table";

export default family("voice", {
  enabled: "Race engineer voice",
  enabledTip: "The engineer speaks on fuel, flags, tyres, brakes, pit and laps.",
  hint: "A voice on the radio with the information that matters while you drive.",
  lang: "Voice language",
  langTip: "The language the engineer speaks in.",
  level: "How much the engineer talks",
  "level.essential": "Essential",
  "level.normal": "Normal",
  "levelHint.essential": "Only what you must know: fuel, flags and pit calls.",
  "levelHint.normal": "Also lap times, gaps and the state of the car.",
  levelTip: "Choose how often the engineer speaks.",
  output: "Play the voice in",
  "output.app": "This app",
  "output.appTip": "Play through this computer's speakers or headset.",
  "output.discord": "Discord",
  "output.discordTip": "Play in your Discord voice channel through your bot.",
  outputTip: "Where the engineer's voice is heard.",
  test: "Test voice",
  testTip: "Play a sample radio message.",
  title: "Voice race engineer",
  volume: "Volume",
  volumeTip: "How loud the engineer's voice plays.",
});
