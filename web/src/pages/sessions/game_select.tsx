// A labelled choice of game by short name, after one choice for none ("All" or "Unknown").
import { registry } from "../../registry";

export function GameSelect({ label, value, none, choose, name }: { label: string; value: string; none: string; choose: (gameId: string) => void; name?: string }) {
  return (
    <label>
      {label}
      <select data-filter={name} value={value} onChange={(event) => choose((event.currentTarget as HTMLSelectElement).value)}>
        <option value="">{none}</option>
        {registry.games.map((game) => (
          <option key={game.id} value={game.id}>
            {game.short}
          </option>
        ))}
      </select>
    </label>
  );
}
