// Voice settings of the race engineer.
import type { Table } from "../../table";

export default (): Table => ({
  "voice.enabled": "Race engineer voice",
  "voice.enabledTip": "The engineer speaks on fuel, flags, tyres, brakes, pit and laps.",
  "voice.hint": "A voice on the radio with the information that matters while you drive.",
  "voice.lang": "Voice language",
  "voice.langTip": "The language the engineer speaks in.",
  "voice.level": "Level",
  "voice.level.essential": "Essential",
  "voice.level.normal": "Normal",
  "voice.levelHint.essential": "Only what you must know: fuel, flags and pit calls.",
  "voice.levelHint.normal": "Also lap times, gaps and the state of the car.",
  "voice.levelTip": "Choose how often the engineer speaks.",
  "voice.output": "Output",
  "voice.output.app": "This app",
  "voice.output.appTip": "Play through this computer's speakers or headset.",
  "voice.output.discord": "Discord",
  "voice.output.discordTip": "Play in your Discord voice channel through your bot.",
  "voice.outputTip": "Where the engineer's voice is heard.",
  "voice.test": "Test voice",
  "voice.testTip": "Play a sample radio message.",
  "voice.title": "Voice race engineer",
  "voice.volume": "Volume",
  "voice.volumeTip": "How loud the engineer's voice plays.",
});
