import { describe, expect, it } from "vitest";

import { createDeploymentSource, kNoDeployment, readDeployment } from "../../src/app/deployment";

const kFull = {
  gt7Dataset: "https://raw.example/ds/gt7/",
  makerHost: "maker.test",
  onlineEndpoint: "https://maker.test/api/online",
  version: "0.7.0",
  worldDataset: "https://raw.example/ds/world/",
};

// A host answering `deployment_info` with `answer` (a function: what it throws or returns),
// counting the requests.
function fakeHost(answer: () => unknown) {
  const asked: string[] = [];
  return {
    asked,
    call: async (method: string) => {
      asked.push(method);
      return answer();
    },
  };
}

describe("the build's deployment values", () => {
  const cases: { why: string; answer: () => unknown; values: typeof kFull }[] = [
    { why: "every field answered", answer: () => kFull, values: kFull },
    { why: "a number in a field is not text", answer: () => ({ ...kFull, version: 7, makerHost: null }), values: { ...kFull, version: "", makerHost: "" } },
    {
      why: "a bridge without the method",
      answer: () => {
        throw Object.assign(new Error("unknown request: deployment_info"), { code: "unknownRequest" });
      },
      values: { ...kNoDeployment },
    },
    { why: "no answer at all", answer: () => undefined, values: { ...kNoDeployment } },
    { why: "an answer that is not an object", answer: () => ["maker.test"], values: { ...kNoDeployment } },
  ];
  for (const c of cases) {
    it(`reads ${c.why}`, async () => {
      const host = fakeHost(c.answer);
      const source = createDeploymentSource();
      expect(source.current()).toEqual(kNoDeployment);
      await expect(source.load(host.call)).resolves.toEqual(c.values);
      expect(source.current()).toEqual(c.values);
      expect(host.asked).toEqual(["deployment_info"]);
    });
  }

  it("asks once per window, however often and however early it is loaded", async () => {
    const host = fakeHost(() => kFull);
    const source = createDeploymentSource();
    const [first, second] = await Promise.all([source.load(host.call), source.load(host.call)]);
    await source.load(host.call);
    expect(first).toEqual(kFull);
    expect(second).toEqual(kFull);
    expect(host.asked).toEqual(["deployment_info"]);
    // A failed request is not asked again either: the window keeps the empty values.
    const failing = fakeHost(() => {
      throw new Error("unknown request: deployment_info");
    });
    const other = createDeploymentSource();
    await other.load(failing.call);
    await other.load(failing.call);
    expect(failing.asked).toEqual(["deployment_info"]);
  });

  it("keeps only the five fields", () => {
    expect(readDeployment({ ...kFull, extra: "x" })).toEqual(kFull);
  });
});
