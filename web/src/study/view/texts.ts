// The study's own texts that no message key carries, in both languages.
import { currentLanguage, fillPlaceholders, type MessageValues, type Pair, pick } from "../../i18n";

const kTexts = {
  // Distance-weighted shares of the pedal phases on a driver card.
  shares: { en: "Brake {b} · Coast {c} · Throttle {t}", pt: "Freio {b} · Sem pedal {c} · Acelerador {t}" },
  noPanels: { en: "No panels: add one with “Add panel”.", pt: "Nenhum painel: adicione um com “Adicionar painel”." },
} satisfies Record<string, Pair>;

export type StudyText = keyof typeof kTexts;

export const studyText = (name: StudyText, values?: MessageValues) => fillPlaceholders(pick(kTexts[name], currentLanguage()), values);
