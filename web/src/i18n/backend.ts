// Texts that come from the back end: message keys in status records, notices and request
// errors go through the lookup; its plain English sentences are shown as they come.
import type { Language } from "../settings/defaults";
import { currentLanguage, translate } from "./messages";

// A dotted message key ("reference.needTrack"), as opposed to a sentence.
const kKeyShape = /^[A-Za-z][A-Za-z0-9_]*(?:\.[A-Za-z0-9_]+)+$/;

export function isMessageKey(text: string): boolean {
  return kKeyShape.test(text);
}

// A status record's `messageKey`; an unknown key reads as itself.
export function statusText(messageKey: string, lang: Language = currentLanguage()): string {
  return translate(lang, messageKey);
}

// An `error` notice: the key's text with the notice's detail in `{detail}`.
export function noticeText(notice: { key: string; detail?: string }, lang: Language = currentLanguage()): string {
  return translate(lang, notice.key, notice.detail === undefined ? undefined : { detail: notice.detail });
}

// A request's error: a key-shaped error is translated, a sentence is kept.
export function requestErrorText(error: unknown, lang: Language = currentLanguage()): string {
  const text = error instanceof Error ? error.message : String(error);
  return isMessageKey(text) ? translate(lang, text) : text;
}
