// The page's security policy as the program sends it, built from the application
// configuration (app/config/app.json) in the same way the desktop side builds it: the
// directives in their order joined by "; ", each directive's sources by one blank.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

export interface Directive {
  name: string;
  sources: string[];
}

interface AppJson {
  security: { csp: Directive[]; development: { add: Directive[] } };
}

export const appConfigPath = fileURLToPath(new URL("../../../app/config/app.json", import.meta.url));

export function readDirectives(path = appConfigPath): { release: Directive[]; additions: Directive[] } {
  const config = JSON.parse(readFileSync(path, "utf8")) as AppJson;
  return { release: config.security.csp, additions: config.security.development.add };
}

export type PolicyMode = "release" | "development";

// `hosts` are the deployment's dataset and maker hosts, in that order, each only when set.
export function cspHeader(mode: PolicyMode, hosts: string[] = [], path = appConfigPath): string {
  const { release, additions } = readDirectives(path);
  return release
    .map((directive) => {
      const sources = [...directive.sources];
      if (directive.name === "connect-src") for (const host of hosts) sources.push(`https://${host}`);
      if (mode === "development") for (const extra of additions) if (extra.name === directive.name) sources.push(...extra.sources);
      return `${directive.name} ${sources.join(" ")}`;
    })
    .join("; ");
}
