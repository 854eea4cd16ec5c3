// The English module tables.
import type { LanguageModules } from "../table";
import backup from "./backup";
import compareContext from "./compare_context";
import { general } from "./general";
import multilap from "./multilap";
import online from "./online";
import raceHistory from "./race_history";
import reference from "./reference";
import setupCompare from "./setup_compare";
import setupLibrary from "./setup_library";
import updates from "./updates";

export const enModules: LanguageModules = {
  compareContext,
  updates,
  online,
  setupLibrary,
  setupCompare,
  multilap,
  reference,
  raceHistory,
  backup,
  general,
};
