import { bench, describe } from "vitest";

import { channelById, gameFillsChannel, registry } from "../src/registry";

const ids = registry.channels.map((channel) => channel.id);

describe("registry lookups", () => {
  bench("channelById over the whole catalogue", () => {
    for (const id of ids) channelById(id);
  });
  bench("gameFillsChannel for every game and channel", () => {
    for (const game of registry.games) for (const id of ids) gameFillsChannel(game.id, id);
  });
});
