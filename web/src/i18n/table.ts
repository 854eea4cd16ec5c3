// A message table: message key → text. Module tables are written per family without the
// family's prefix and get it here.
export type Table = Readonly<Record<string, string>>;

// Prefixes every name with "family."; the name "" stands for the bare family key.
export function family(prefix: string, entries: Table): Table {
  const out: Record<string, string> = {};
  for (const [name, text] of Object.entries(entries)) out[name === "" ? prefix : `${prefix}.${name}`] = text;
  return out;
}

// The module tables of one language. Three are stored without their family prefix because
// their modules read them directly.
export interface LanguageModules {
  compareContext: Table;
  updates: Table;
  online: Table;
  setupLibrary: Table;
  setupCompare: Table;
  multilap: Table;
  reference: Table;
  raceHistory: Table;
  backup: Table;
  general: readonly Table[];
}

// One flat table in the fixed order; a later entry replaces an earlier one of the same key.
export function assemble(modules: LanguageModules): Table {
  return Object.assign(
    Object.create(null) as Record<string, string>,
    modules.compareContext,
    modules.updates,
    modules.online,
    modules.setupLibrary,
    modules.setupCompare,
    modules.multilap,
    family("reference", modules.reference),
    family("raceHistory", modules.raceHistory),
    family("backup", modules.backup),
    ...modules.general,
  ) as Table;
}
