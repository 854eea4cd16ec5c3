// Car badges on the track map: each badge image is made once per number, colour and style and
// copied onto whole device pixels; without images the badge is drawn as before.
import { describe, expect, it } from "vitest";

import { BadgeSprites, type MakeBadge } from "../../src/widgets/badges";
import { RecordingContext } from "../support/fake_canvas";

function maker() {
  const made: RecordingContext[] = [];
  const make: MakeBadge = (width, height) => {
    const context = new RecordingContext();
    made.push(context);
    return { image: { width, height } as never, context: context as never };
  };
  return { made, make };
}

const style = { radius: 6, font: "700 7px system-ui, sans-serif", ratio: 2 };

describe("car badges", () => {
  it("makes one image per number and colour, and copies it on later frames", () => {
    const { made, make } = maker();
    const sprites = new BadgeSprites(make);
    const context = new RecordingContext();
    for (let frame = 0; frame < 3; ++frame) {
      sprites.draw(context as never, 50.3, 20.2, "7", "#3d8bff", style);
      sprites.draw(context as never, 80, 20, "12", "#3d8bff", style);
      sprites.draw(context as never, 80, 40, "7", "#ffb020", style);
    }
    expect(made).toHaveLength(3);
    const badge = made[0] as RecordingContext;
    expect(badge.styled("fillText")[0]?.args[0]).toBe("7");
    expect(badge.styled("fill")[0]?.style?.fill).toBe("#3d8bff");
    expect(context.count("drawImage")).toBe(9);
    expect(context.count("fillText")).toBe(0);
    // 2 × (6 + 1.5) device pixels a side plus a margin: 32 px, 16 canvas px, centred on the car.
    const [, x, y, width, height] = context.styled("drawImage")[0]?.args as number[];
    expect([width, height]).toEqual([16, 16]);
    expect(Math.abs((x as number) + 8 - 50.3)).toBeLessThanOrEqual(0.25);
    expect(Math.abs((y as number) + 8 - 20.2)).toBeLessThanOrEqual(0.25);
    expect([((x as number) * 2) % 1, ((y as number) * 2) % 1]).toEqual([0, 0]);
  });

  it("makes the images again for a new size, and draws directly when none can be made", () => {
    const { made, make } = maker();
    const sprites = new BadgeSprites(make);
    const context = new RecordingContext();
    sprites.draw(context as never, 10, 10, "7", "#3d8bff", style);
    sprites.draw(context as never, 10, 10, "7", "#3d8bff", { ...style, radius: 8 });
    expect(made).toHaveLength(2);
    const direct = new BadgeSprites(() => null);
    direct.draw(context as never, 10, 10, "44", "#3d8bff", style);
    expect(context.styled("fillText").map((call) => call.args)).toEqual([["44", 10, 10.5]]);
    expect(context.styled("arc")[0]?.args.slice(0, 3)).toEqual([10, 10, 6]);
  });
});
