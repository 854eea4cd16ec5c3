// What a window sets whenever a dashboard document is loaded into its store (a game switch, the
// followed driver's document, the own game restored): the game's short name for channel texts
// and its fuel unit for value display.
import { setChannelTextGame } from "./channel_text";
import { setFuelUnitGame } from "./units";

export function setDocumentGame(game: string): void {
  setChannelTextGame(game);
  setFuelUnitGame(game);
}
