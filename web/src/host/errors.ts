// A failed request reaches the page as {code, message}: the code from the closed list of the
// generated contract (generated/events.ts), the message the back end's own text. Match the
// code, never the English text.
import { type ErrorCode, kErrorCodes } from "../../generated/events";

export type { ErrorCode } from "../../generated/events";

// The rejection of every host: an Error whose `message` is the back end's text and whose
// `code` is the failure's code, when it came with one.
export class RequestError extends Error {
  constructor(
    message: string,
    readonly code: ErrorCode | undefined,
  ) {
    super(message);
  }
}

function isErrorCode(value: unknown): value is ErrorCode {
  return typeof value === "string" && (kErrorCodes as readonly string[]).includes(value);
}

function recordOf(failure: unknown): Record<string, unknown> | undefined {
  return typeof failure === "object" && failure !== null ? (failure as Record<string, unknown>) : undefined;
}

// The text a failure shows: an error's message (or a {code, message} answer's), else the
// failure's text form.
export function errorText(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  const message = recordOf(failure)?.message;
  if (typeof message === "string") return message;
  return String(failure);
}

// The short code a failure carries (a request's, the online service's, the peer link's), when
// it carries one.
export function errorCode(failure: unknown): string | undefined {
  const code = recordOf(failure)?.code;
  return typeof code === "string" ? code : undefined;
}

// Every host rejects with an Error so that callers can read `message` and `code` alike; a
// {code, message} answer keeps its code when it is one of the contract's.
export function asError(failure: unknown): Error {
  if (failure instanceof Error) return failure;
  const code = recordOf(failure)?.code;
  return new RequestError(errorText(failure), isErrorCode(code) ? code : undefined);
}
