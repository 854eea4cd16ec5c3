// The text a failure shows: an error's message, else the failure's text form.
export function errorText(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  return String(failure);
}

// The short code a failure carries (online service, peer link), when it carries one.
export function errorCode(failure: unknown): string | undefined {
  if (typeof failure !== "object" || failure === null) return undefined;
  const code = (failure as { code?: unknown }).code;
  return typeof code === "string" ? code : undefined;
}

// Every host rejects with an Error so that callers can read `message` alike.
export function asError(failure: unknown): Error {
  return failure instanceof Error ? failure : new Error(errorText(failure));
}
