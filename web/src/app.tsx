import { computed, signal } from "@preact/signals";

import { registry, type GameId } from "./registry";

// The game whose channels the start page lists; the first game of the registry until the
// user picks another.
const selectedGame = signal<GameId>(registry.games[0]?.id ?? "gt7");
const selectedEntry = computed(() => registry.games.find((game) => game.id === selectedGame.value));

export function App() {
  const entry = selectedEntry.value;
  return (
    <main class="shell">
      <header class="shell-header">
        <img class="shell-logo" src="/favicon.svg" alt="" width={32} height={32} />
        <h1>Varnell</h1>
      </header>
      <section class="games" aria-label="Games">
        <ul>
          {registry.games.map((game) => (
            <li key={game.id}>
              <button
                type="button"
                aria-pressed={game.id === selectedGame.value}
                onClick={() => (selectedGame.value = game.id)}
              >
                {game.short}
              </button>
            </li>
          ))}
        </ul>
        {entry && (
          <p class="game-summary" data-game={entry.id}>
            {entry.name}: {entry.channels.length} of {registry.channelCount} channels
          </p>
        )}
      </section>
    </main>
  );
}
