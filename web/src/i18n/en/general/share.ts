// Session files.
import { family } from "../../table";

export default family("share", {
  by: "by {name}",
  export: "Export / send to friends",
  exported: "Session saved. Send the file to your friends (WhatsApp, Discord, e-mail…).",
  fileType: "Varnell session",
  help: "Shown to friends who open the sessions you send.",
  import: "Import session…",
  imported: "{name}'s session imported ({laps} laps).",
  importedHint: "Imported from a file a friend sent.",
  importTip: "Open a session file a friend sent you.",
  sectionTitle: "Sharing and collections",
  unnamed: "Driver",
  yourName: "Your name on shared sessions",
});
