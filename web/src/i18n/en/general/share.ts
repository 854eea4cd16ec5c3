// Session files.
import type { Table } from "../../table";

export default (): Table => ({
  "share.by": "by {name}",
  "share.export": "Export / send to friends",
  "share.exported": "Session saved. Send the file to your friends (WhatsApp, Discord, e-mail…).",
  "share.fileType": "Varnell session",
  "share.help": "Shown to friends who open the sessions you send.",
  "share.import": "Import session…",
  "share.imported": "{name}'s session imported ({laps} laps).",
  "share.importedHint": "Imported from a file a friend sent.",
  "share.importTip": "Open a session file a friend sent you.",
  "share.sectionTitle": "Sharing and collections",
  "share.unnamed": "Driver",
  "share.yourName": "Your name on shared sessions",
});
