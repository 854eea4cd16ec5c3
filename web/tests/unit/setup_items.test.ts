import { describe, expect, it } from "vitest";

import { formatSetupValue, kSetupItems, setupLabel } from "../../src/setups/setup_items";

describe("setup item catalogue", () => {
  it("holds every row once with a label in both languages", () => {
    expect(kSetupItems.size).toBe(69);
    for (const [key, item] of kSetupItems) {
      expect(item.en, key).not.toBe("");
      expect(item.pt, key).not.toBe("");
      expect(Number.isInteger(item.decimals), key).toBe(true);
    }
  });

  it.each([
    { key: "tyrePressureFL", lang: "pt-BR", label: "Pressão pneu DE", why: "Portuguese for pt-BR" },
    { key: "tyrePressureFL", lang: "en", label: "Tyre pressure FL", why: "English otherwise" },
    { key: "gt7.springFront", lang: "en", label: "Front natural frequency", why: "a GT7 key" },
    { key: "fz.diffCenter", lang: "pt-BR", label: "Balanço central (para trás)", why: "a Forza key" },
    { key: "custom.thing", lang: "pt-BR", label: "custom.thing", why: "an unknown key is shown as itself" },
  ] as const)("labels $key in $lang ($why)", ({ key, lang, label }) => {
    expect(setupLabel(key, lang)).toBe(label);
  });

  it.each([
    { key: "tyrePressureFL", value: 26.24, text: "26.2 psi", why: "unit after a space" },
    { key: "frontCamber", value: -2.8, text: "-2.80°", why: "degrees attached" },
    { key: "brakeBias", value: 56, text: "56%", why: "percent attached" },
    { key: "frontWing", value: 37.4, text: "37", why: "no unit, no decimals" },
    { key: "fuelLoad", value: 12, text: "12.0 kg", why: "the key's decimals kept" },
    { key: "gt7.springFront", value: 2.6208, text: "2.62", why: "no unit for the GT7 keys" },
    { key: "unknown", value: 1.005e3, text: "1005.00", why: "an unknown key takes 2 decimals" },
    { key: "frontWing", value: Number.NaN, text: "—", why: "NaN" },
    { key: "brakeBias", value: Number.POSITIVE_INFINITY, text: "—", why: "infinity" },
  ])("formats $key $value as $text ($why)", ({ key, value, text }) => {
    expect(formatSetupValue(key, value)).toBe(text);
  });
});
