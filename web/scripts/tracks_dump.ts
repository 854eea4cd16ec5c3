// The tracks page's dump kinds: the catalogue's place rule, the export name rule, the dataset
// path filter and a track file read and reduced as the update does.
import { readFileSync } from "node:fs";

import { placeName } from "../src/pages/tracks/catalogue";
import { downloadJson, type Fetch, kFileCapBytes, keepDatasetPath, newBudget, reduceTrackFile } from "../src/pages/tracks/datasets";
import { trackFileName } from "../src/pages/tracks/learned";

export function dumpPlace(args: string[]): unknown {
  const [name, layout] = args;
  if (name === undefined) return undefined;
  return placeName(name, layout ?? "");
}

export function dumpTrackFileName(args: string[]): unknown {
  const [name] = args;
  return name === undefined ? undefined : trackFileName(name);
}

export function dumpDatasetPath(args: string[]): unknown {
  const [path] = args;
  return path === undefined ? undefined : keepDatasetPath(path) ? "kept" : "skipped";
}

// The file's bytes as a download's body, under the same cap and through the same reducer.
export async function dumpBundle(args: string[]): Promise<unknown> {
  const [file] = args;
  if (file === undefined) return undefined;
  const bytes = readFileSync(file);
  const fetcher: Fetch = async () => new Response(bytes);
  try {
    const bundle = reduceTrackFile(await downloadJson(fetcher, "file", kFileCapBytes, newBudget()));
    return bundle ?? { error: "not a JSON object" };
  } catch (error) {
    return { error: error instanceof Error ? error.message : String(error) };
  }
}
