// Keeps the page's `lang` attribute on the language shown: the settings' choice once its table
// is here.
import { effect } from "@preact/signals";

import { currentLanguage } from "./messages";

export function bindDocumentLanguage(root: HTMLElement = document.documentElement): () => void {
  return effect(() => {
    root.lang = currentLanguage();
  });
}
