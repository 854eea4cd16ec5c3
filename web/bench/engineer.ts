// The engineer page's benchmark in Chromium: the timing tower under standings at 10 Hz beside
// its anchor page (bench/engineer_tower.ts), the absolute figures and the load average, then the
// ratio line. Exits 1 when it misses its goal.
import { distDir } from "../tests/support/policy_probe";
import { measureEngineerTower } from "./engineer_tower";

async function main() {
  const measured = await measureEngineerTower(distDir());
  console.log(measured.heading);
  console.table(measured.rows);
  console.log(measured.line);
  if (!measured.met) process.exitCode = 1;
}

main().catch((error: unknown) => {
  console.error(error);
  process.exitCode = 1;
});
