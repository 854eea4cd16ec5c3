import { computed } from "@preact/signals";

import { currentLanguage, kLanguages, t } from "../i18n";
import { gameById, registry } from "../registry";
import { settings } from "../settings/current";
import type { Language } from "../settings/defaults";
import { useStatusKey } from "../viewer/status_lines";

// The settings' game: the start page lists its channels and `{game}` names it.
const selectedEntry = computed(() => gameById(settings.state.value.game) ?? registry.games[0]);

// Each language by its own name, so a user who cannot read the current one finds theirs.
const kLanguageNames: Record<Language, string> = { en: "English", "pt-BR": "Português (Brasil)" };

function LanguageChoice() {
  return (
    <label class="language-choice">
      {t("settings.language")}
      <select value={currentLanguage()} onChange={(event) => settings.set({ language: event.currentTarget.value as Language })}>
        {kLanguages.map((lang) => (
          <option key={lang} value={lang}>
            {kLanguageNames[lang]}
          </option>
        ))}
      </select>
    </label>
  );
}

// The game and the language, on the settings page until that page's own issue builds it.
export function StartChoices() {
  const entry = selectedEntry.value;
  // The engine's status as the dashboard shows it (a fixed "waiting" said so during a demo).
  const status = useStatusKey();
  return (
    <div class="start-page">
      <header class="shell-header">
        <img class="shell-logo" src="/favicon.svg" alt="" width={32} height={32} />
        <h1>{t("app.name")}</h1>
        <LanguageChoice />
      </header>
      <section class="games" aria-label={t("game.label")}>
        <ul>
          {registry.games.map((game) => (
            <li key={game.id}>
              <button type="button" aria-pressed={game.id === entry?.id} onClick={() => settings.set({ game: game.id })}>
                {game.short}
              </button>
            </li>
          ))}
        </ul>
        {entry && (
          <>
            <p class="game-status" data-game={entry.id}>
              {t(status === "" ? "status.live" : status)}
            </p>
            <p class="game-summary" data-game={entry.id}>
              {entry.name} · {t("settings.channels")}: {entry.channels.length} / {registry.channelCount}
            </p>
          </>
        )}
      </section>
    </div>
  );
}
