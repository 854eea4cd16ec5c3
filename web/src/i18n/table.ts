// A message table: message key → text. Every table file exports a function that makes its
// table, so a language's texts are built only when the language is first used.
export type Table = Readonly<Record<string, string>>;
export type TableSource = () => Table;

// Prefixes every name with "family."; the name "" stands for the bare family key.
export function family(prefix: string, entries: Table): Table {
  const out: Record<string, string> = {};
  for (const name in entries) out[name === "" ? prefix : `${prefix}.${name}`] = entries[name] as string;
  return out;
}

// The module tables of one language. Three are stored without their family prefix because
// their modules read them directly.
export interface LanguageModules {
  compareContext: TableSource;
  updates: TableSource;
  online: TableSource;
  setupLibrary: TableSource;
  setupCompare: TableSource;
  multilap: TableSource;
  reference: TableSource;
  raceHistory: TableSource;
  backup: TableSource;
  general: readonly TableSource[];
}

// The three prefix-less tables, built once for their modules and for the merge.
export interface ModuleTables {
  reference: Table;
  raceHistory: Table;
  backup: Table;
}

export function moduleTables(modules: LanguageModules): ModuleTables {
  return { reference: modules.reference(), raceHistory: modules.raceHistory(), backup: modules.backup() };
}

// One flat table in the fixed order; a later entry replaces an earlier one of the same key.
export function assemble(modules: LanguageModules, own: ModuleTables): Table {
  const out = Object.create(null) as Record<string, string>;
  Object.assign(
    out,
    modules.compareContext(),
    modules.updates(),
    modules.online(),
    modules.setupLibrary(),
    modules.setupCompare(),
    modules.multilap(),
    family("reference", own.reference),
    family("raceHistory", own.raceHistory),
    family("backup", own.backup),
  );
  for (const source of modules.general) Object.assign(out, source());
  return out;
}
