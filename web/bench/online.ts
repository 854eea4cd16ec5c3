// The Online page's benchmarks in Chromium, each beside its anchor page in the same run with
// the absolute figures and the load average: choosing a team (bench/online_library.ts) and
// showing a challenge board (bench/online_board.ts). Exits 1 when one misses its goal; the
// ratio lines come last.
import { distDir } from "../tests/support/policy_probe";
import { measureBoardShow } from "./online_board";
import { type Measured, measureLibraryChoice } from "./online_library";

async function main() {
  const results: Measured[] = [await measureLibraryChoice(distDir()), await measureBoardShow(distDir())];
  for (const result of results) {
    console.log(result.heading);
    console.table(result.rows);
  }
  for (const result of results) console.log(result.line);
  if (results.some((result) => !result.met)) process.exitCode = 1;
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
