// What the page checks share: the back end's answers captured in a folder (one METHOD.json a
// request), the findings printed as one JSON line with the screenshot paths, and a benchmark
// run whose output follows.
import { spawnSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

// The answers of `methods` found in `dir`; none without a folder.
export function capturedAnswers(dir: string | undefined, methods: readonly string[]): Record<string, unknown> {
  const answers: Record<string, unknown> = {};
  if (dir === undefined) return answers;
  for (const method of methods) {
    const file = join(dir, `${method}.json`);
    if (existsSync(file)) answers[method] = JSON.parse(readFileSync(file, "utf8"));
  }
  return answers;
}

// Prints the findings and the screenshots; the console errors of the page fail the check.
export function printFindings(found: unknown, report: { screenshots: string[]; consoleErrors: string[] }): void {
  console.log(JSON.stringify(found));
  for (const path of report.screenshots) console.log(path);
  if (report.consoleErrors.length > 0) {
    console.error(report.consoleErrors.join("\n"));
    process.exitCode = 1;
  }
}

// Runs bench/NAME.ts and answers its output lines; a missed goal fails the check.
export function benchLines(name: string): string[] {
  const bench = spawnSync("npx", ["--no-install", "vite-node", `bench/${name}.ts`], { cwd: fileURLToPath(new URL("..", import.meta.url)), encoding: "utf8" });
  if (bench.status !== 0) process.exitCode = 1;
  return `${bench.stdout ?? ""}`.trim().split("\n");
}
