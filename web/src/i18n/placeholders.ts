// Named placeholders: "{name}" with a name of letters and digits.
export type MessageValue = string | number | boolean | null;
export type MessageValues = Readonly<Record<string, MessageValue | undefined>>;

const kPlaceholder = /\{([A-Za-z0-9]+)\}/g;

// The names a text uses, each once.
export function placeholderNames(text: string): string[] {
  return [...new Set(Array.from(text.matchAll(kPlaceholder), (match) => match[1] as string))];
}

const isNameCode = (code: number) => (code >= 48 && code <= 57) || (code >= 65 && code <= 90) || (code >= 97 && code <= 122);

// Replaces every placeholder in one pass over the stored text: an inserted value is never
// scanned again, so a driver called "{game}" stays "{game}". `fallback` answers names the
// values lack; a placeholder neither knows stays as written.
export function fillPlaceholders(text: string, values: MessageValues | undefined, fallback?: (name: string) => string | undefined): string {
  let open = text.indexOf("{");
  if (open < 0) return text;
  let out = "";
  let copied = 0;
  while (open >= 0) {
    let end = open + 1;
    while (end < text.length && isNameCode(text.charCodeAt(end))) ++end;
    if (end > open + 1 && text.charCodeAt(end) === 125 /* } */) {
      const name = text.slice(open + 1, end);
      const given = values !== undefined && Object.prototype.hasOwnProperty.call(values, name) ? values[name] : undefined;
      const value = given !== undefined ? String(given) : fallback?.(name);
      if (value !== undefined) {
        out += text.slice(copied, open) + value;
        copied = end + 1;
      }
      open = text.indexOf("{", end + 1);
    } else {
      open = text.indexOf("{", open + 1);
    }
  }
  return copied === 0 ? text : out + text.slice(copied);
}
