// Message lookup by key with named placeholders, in English and Brazilian Portuguese.
export { isMessageKey, noticeText, requestErrorText, statusText } from "./backend";
export { bindDocumentLanguage } from "./document";
export {
  backupText,
  currentGameShort,
  currentLanguage,
  hasLanguage,
  hasMessage,
  kLanguages,
  loadLanguage,
  raceHistoryText,
  referenceText,
  storedTextIn,
  t,
  tables,
  translate,
} from "./messages";
export { carDisplayName, pick, trackDisplayName, type Pair } from "./names";
export { fillPlaceholders, placeholderNames, type MessageValue, type MessageValues } from "./placeholders";
export { relativeTime } from "./time";
export { readMessageValues } from "./values";
