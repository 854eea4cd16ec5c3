// What the online service answers, read as outside input: one of the service's outcomes for
// any status, body and redirect, never a throw. The body arrives already capped (null when it
// was over its cap or could not be read).
export type Outcome = { data: unknown } | { error: string };

// A code longer than this is no code of the service's; the rest is cut.
export const kMaxCodeLength = 64;

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);

export function readAnswer(status: number, body: string | null, redirected = false): Outcome {
  // A redirect fails the call whatever it carries; fetch refuses it, a plain 3xx lands here.
  if (redirected || (status >= 300 && status < 400)) return { error: "unavailable" };
  if (body === null) return { error: "unavailable" };
  let parsed: unknown;
  try {
    parsed = JSON.parse(body);
  } catch {
    return { error: "unavailable" };
  }
  const ok = status >= 200 && status < 300;
  if (!ok || (isObject(parsed) && parsed.error !== undefined)) {
    const error = isObject(parsed) ? parsed.error : undefined;
    const code = isObject(error) ? error.code : undefined;
    return { error: typeof code === "string" && code !== "" ? code.slice(0, kMaxCodeLength) : "unavailable" };
  }
  if (!isObject(parsed) || parsed.apiVersion !== 1 || !("data" in parsed)) return { error: "version" };
  return { data: parsed.data };
}
