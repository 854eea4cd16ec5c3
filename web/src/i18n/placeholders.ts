// Named placeholders: "{name}" with a name of letters and digits.
export type MessageValue = string | number | boolean | null;
export type MessageValues = Readonly<Record<string, MessageValue | undefined>>;

const kPlaceholder = /\{([A-Za-z0-9]+)\}/g;

// The names a text uses, each once.
export function placeholderNames(text: string): string[] {
  return [...new Set(Array.from(text.matchAll(kPlaceholder), (match) => match[1] as string))];
}

// Replaces every placeholder in one pass over the stored text: an inserted value is never
// scanned again, so a driver called "{game}" stays "{game}". `fallback` answers names the
// values lack; a placeholder neither knows stays as written.
export function fillPlaceholders(
  text: string,
  values: MessageValues | undefined,
  fallback?: (name: string) => string | undefined,
): string {
  if (!text.includes("{")) return text;
  return text.replace(kPlaceholder, (whole, name: string) => {
    const value = values !== undefined && Object.prototype.hasOwnProperty.call(values, name) ? values[name] : undefined;
    if (value !== undefined) return String(value);
    return fallback?.(name) ?? whole;
  });
}
