// The back end's backup warnings, matched against their fixed English forms and shown in the
// user's language; a text of no known form is shown as it comes.
import { backupText } from "../i18n";
import type { Language } from "../settings/defaults";
import type { RestoreReport } from "./notices";

const kAddressWarning = "Settings can contain local connection addresses.";

const kPathForms: { prefix: string; suffix: string; name: string }[] = [
  { prefix: "Kept local configuration file ", suffix: ".", name: "keptConfiguration" },
  { prefix: "Kept the local asset at ", suffix: ".", name: "keptAsset" },
  { prefix: "Created a local safety backup before replacing settings: ", suffix: ".", name: "safetyBackup" },
];
const kPartialPrefix = "Database data was merged, but ";
const kPartialMiddle = " could not be replaced; retry the restore to finish it: ";

function translateOne(warning: string, lang: Language): string {
  for (const form of kPathForms) {
    if (warning.length > form.prefix.length + form.suffix.length && warning.startsWith(form.prefix) && warning.endsWith(form.suffix))
      return backupText(lang, form.name, { path: warning.slice(form.prefix.length, warning.length - form.suffix.length) });
  }
  if (warning.startsWith(kPartialPrefix)) {
    const rest = warning.slice(kPartialPrefix.length);
    const at = rest.indexOf(kPartialMiddle);
    if (at > 0) return backupText(lang, "partialRestore", { path: rest.slice(0, at), detail: rest.slice(at + kPartialMiddle.length) });
  }
  return warning;
}

// `addressShown`: the address warning is already on screen, so it is left out.
export function backupWarnings(list: readonly unknown[], lang: Language, addressShown: boolean): string[] {
  const out: string[] = [];
  let addressDone = addressShown;
  for (const warning of list) {
    if (typeof warning !== "string") continue;
    if (warning === kAddressWarning) {
      if (!addressDone) out.push(backupText(lang, "addressWarning"));
      addressDone = true;
      continue;
    }
    out.push(translateOne(warning, lang));
  }
  return out;
}

// The restore report's first line: what was added and skipped.
export function restoredText(lang: Language, report: RestoreReport): string {
  return backupText(lang, "restored", {
    sessions: report.sessionsAdded,
    laps: report.lapsAdded,
    references: report.referencesAdded,
    events: report.eventsAdded,
    files: report.filesAdded,
    skipped: report.skipped,
  });
}
