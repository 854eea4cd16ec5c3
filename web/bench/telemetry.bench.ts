import { bench, describe } from "vitest";

import { createLink } from "../src/host/link";
import { registry } from "../src/registry";
import { world } from "../tests/support/fake_world";

// The frame path without a browser: one 258-value frame text parsed and applied in place.
describe("a frame event", () => {
  const link = createLink(world());
  const text = JSON.stringify({
    t: "frame",
    d: { seq: 1, t: 1, cap: 4, source: 1, v: registry.channels.map((_, i) => (i % 17 ? i * 1.5 : null)) },
  });
  bench("route a 258-value frame text", () => {
    link.route(text);
  });
});
