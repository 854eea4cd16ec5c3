// The text shown for a failed link action or a link's error code: the known codes have their
// message, anything else is shown as it came.
const kErrorKeys: Record<string, string> = {
  badCode: "remote.err.badCode",
  full: "remote.err.full",
  version: "remote.err.version",
  timeout: "remote.err.unreachable",
  sharingStopped: "remote.err.sharingStopped",
  gaveUp: "remote.err.gaveUp",
  busy: "remote.err.busy",
  notWhileFollowing: "remote.err.notWhileFollowing",
  cancelled: "remote.err.cancelled",
};

// The message key of a failure's text, or undefined when the text is shown unchanged.
export function linkErrorKey(text: string): string | undefined {
  if (Object.prototype.hasOwnProperty.call(kErrorKeys, text)) return kErrorKeys[text];
  if (text.startsWith("unreachable")) return "remote.err.unreachable";
  return undefined;
}

export function linkErrorText(text: string, t: (key: string) => string): string {
  const key = linkErrorKey(text);
  return key === undefined ? text : t(key);
}

// A rejected request's text (an Error's message, else the value as text).
export function failureText(failure: unknown): string {
  if (failure instanceof Error) return failure.message;
  return typeof failure === "string" ? failure : String(failure);
}
