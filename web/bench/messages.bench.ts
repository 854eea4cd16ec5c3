// Message lookups: each bench runs one lookup, so ops/s above 1,000,000 is under 1 µs each.
import { bench, describe } from "vitest";

import { t, tables, translate } from "../src/i18n";

const keys = Object.keys(tables.en);
let at = 0;
const nextKey = () => keys[(at = (at + 1) % keys.length)] as string;

describe("message lookup", () => {
  bench("translate, a key without placeholders", () => {
    translate("pt-BR", "common.delete");
  });
  bench("translate, two values and the default game", () => {
    translate("en", "toast.lapCompleted", { n: 12, time: "1:42.305" });
  });
  bench("translate, {game} from the settings", () => {
    translate("pt-BR", "status.waiting");
  });
  bench("t, bound to the settings' language, keys in turn", () => {
    t(nextKey(), { n: 3, name: "Ana" });
  });
  bench("translate, a key no table has", () => {
    translate("pt-BR", "no.such.key");
  });
});
