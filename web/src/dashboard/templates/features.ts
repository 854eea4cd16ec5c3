// What differs between the games in the dashboards: GT7's packet variants and list of values it
// does not send, and the race layout with the field for every other game.
export interface GameFeatures {
  packets: boolean;
  unavailableList: boolean;
  simRaceTemplate: boolean;
}

const kGt7: GameFeatures = { packets: true, unavailableList: true, simRaceTemplate: false };
const kSimRace: GameFeatures = { packets: false, unavailableList: false, simRaceTemplate: true };

export const kGameFeatures: Readonly<Record<string, GameFeatures>> = {
  gt7: kGt7,
  f1: kSimRace,
  forza: kSimRace,
  fh: kSimRace,
  ac: kSimRace,
  acc: kSimRace,
  acevo: kSimRace,
  ams2: kSimRace,
  lmu: kSimRace,
  iracing: kSimRace,
};

export function gameFeatures(game: string): GameFeatures {
  return Object.prototype.hasOwnProperty.call(kGameFeatures, game) ? (kGameFeatures[game] as GameFeatures) : kSimRace;
}
