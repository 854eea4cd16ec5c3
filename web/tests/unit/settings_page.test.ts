import { describe, expect, it } from "vitest";

import { statusBadge } from "../../src/app/status_badge";
import { translate } from "../../src/i18n";
import { ageText, diagnosticRows } from "../../src/pages/settings/diagnostics";
import { connectAllowed, ipv4Address, portDigits, portValue } from "../../src/pages/settings/fields";
import { committedNumber, steppedNumber } from "../../src/pages/settings/numbers";
import { captureCombo, captureKey, keyLabel, type KeyPress } from "../../src/pages/settings/key_capture";
import { fold, matchingSections } from "../../src/pages/settings/search";

const en = (key: string, values?: Record<string, string | number>) => translate("en", key, values);

describe("the connection panel's fields", () => {
  it.each<[string, string | null, string]>([
    ["192.168.0.10", "192.168.0.10", "a plain address"],
    [" 192.168.0.10 ", "192.168.0.10", "blanks around it are trimmed, not refused"],
    ["192.168.0.256", null, "a last part of 256 is out of range"],
    [" 192.168.0.256", null, "trimmed and still 256"],
    ["192.168.0", null, "three parts"],
    ["192.168.0.1.5", null, "five parts"],
    ["192.168.0.1000", null, "four digits"],
    ["192.168. 0.1", null, "a blank inside"],
    ["", null, "empty"],
  ])("ipv4 %j → %j (%s)", (text, address) => {
    expect(ipv4Address(text)).toBe(address);
  });

  it.each<[string, number | null, string]>([
    ["20777", 20777, "the F1 default"],
    ["1024", 1024, "the lowest allowed"],
    ["65535", 65535, "the highest"],
    ["1023", null, "below the unprivileged range: Connect stays off"],
    ["65536", null, "above the range"],
    ["", null, "empty"],
    ["53a0", null, "letters"],
  ])("port %j → %j (%s)", (text, port) => {
    expect(portValue(text)).toBe(port);
  });

  it("keeps only the digits typed into a port field, so letters change nothing", () => {
    expect(portDigits("5300")).toBe("5300");
    expect(portDigits("53x00")).toBe("5300");
    expect(portDigits("abc")).toBe("");
    expect(portDigits("1234567")).toBe("12345");
  });
});

describe("Connect for the other games", () => {
  it.each<[string, string, string, boolean, string]>([
    ["f1", "20777", "", true, "F1 25 on its default port"],
    ["f1", "1023", "", false, "port 1023 disables Connect"],
    ["fh", "", "", false, "an emptied port"],
    ["ac", "", "", false, "Assetto Corsa without a PC address cannot connect"],
    ["ac", "", " 192.168.0.20 ", true, "a PC address with blanks around it"],
    ["ac", "", "192.168.0.256", false, "an invalid PC address"],
    ["acc", "", "", true, "shared memory needs neither"],
    ["ams2", "1023", "", true, "a fixed port is not typed"],
  ])("%s port %j address %j → %j (%s)", (game, port, pcIp, allowed) => {
    expect(connectAllowed(game, port, pcIp)).toBe(allowed);
  });
});

describe("the number fields", () => {
  it.each<[string, number, number, number | null, string]>([
    ["", -1, -0.02, null, "an emptied lockup field keeps its previous value and sends nothing"],
    ["   ", -1, -0.02, null, "blanks only"],
    ["-0,35", -1, -0.02, -0.35, "a comma is the decimal point"],
    ["-5", -1, -0.02, -1, "clamped to the lower bound"],
    ["0.5", -1, -0.02, -0.02, "clamped to the upper bound"],
    ["abc", 0, 3650, null, "not a number"],
  ])("%j in %j..%j → %j (%s)", (text, min, max, value) => {
    expect(committedNumber(text, min, max)).toBe(value);
  });

  it("steps by the step, ten with Shift, inside the bounds", () => {
    expect(steppedNumber(0.1, 0.1, 1, false, 0, 1)).toBe(0.2);
    expect(steppedNumber(0.2, 0.1, 1, false, 0, 1)).toBe(0.3);
    expect(steppedNumber(3, 0.5, 1, true, 0.5, 20)).toBe(8);
    expect(steppedNumber(19.5, 0.5, 1, true, 0.5, 20)).toBe(20);
    expect(steppedNumber(-0.2, 0.01, -1, false, -1, -0.02)).toBe(-0.21);
  });
});

describe("the settings search", () => {
  const sections = [
    { id: "units", title: "Unidades", text: "Velocidade Temperatura Pressão dos pneus psi bar kPa" },
    { id: "display", title: "Tela", text: "Idioma Escala" },
    { id: "about", title: "Sobre", text: "Versão Termos de uso" },
  ];
  it.each<[string, string[], string]>([
    ["pressao", ["units"], "typed without the accent, finds the tyre pressure"],
    ["PRESSÃO", ["units"], "upper case with the accent"],
    ["", ["units", "display", "about"], "an empty query shows everything"],
    ["   ", ["units", "display", "about"], "blanks only count as empty"],
    ["sobre", ["about"], "the title matches"],
    ["zzz", [], "nothing matches"],
  ])("%j → %j (%s)", (query, ids) => {
    expect(matchingSections(sections, query)).toEqual(ids);
  });

  it("folds to lower case without accents", () => {
    expect(fold("Pressão")).toBe("pressao");
    expect(fold("Ação Única")).toBe("acao unica");
  });
});

const press = (patch: Partial<KeyPress>): KeyPress => ({ key: "", code: "", ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...patch });

describe("shortcut capture", () => {
  it.each<[Partial<KeyPress>, ReturnType<typeof captureCombo>, string]>([
    [{ key: "O", code: "KeyO", ctrlKey: true, shiftKey: true }, { action: "store", text: "Ctrl+Shift+O" }, "the default overlay toggle"],
    [{ key: "Shift", code: "ShiftLeft", shiftKey: true }, { action: "ignore" }, "Shift alone is ignored"],
    [{ key: "Control", code: "ControlLeft", ctrlKey: true }, { action: "ignore" }, "Ctrl alone is ignored"],
    [{ key: "o", code: "KeyO" }, { action: "ignore" }, "a key without a modifier is no combination"],
    [{ key: "Escape", code: "Escape", ctrlKey: true }, { action: "cancel" }, "Escape cancels"],
    [{ key: "!", code: "Digit1", shiftKey: true, altKey: true }, { action: "store", text: "Alt+Shift+1" }, "a digit by its digit, modifiers in order"],
    [{ key: "F5", code: "F5", metaKey: true, ctrlKey: true }, { action: "store", text: "Ctrl+Cmd+F5" }, "another key by its code"],
  ])("%j → %j (%s)", (patch, capture) => {
    expect(captureCombo(press(patch))).toEqual(capture);
  });

  it("stores a viewer key by its name and shows the space bar as Space", () => {
    expect(captureKey(press({ key: " ", code: "Space" }))).toEqual({ action: "store", text: " " });
    expect(captureKey(press({ key: "Shift", code: "ShiftLeft" }))).toEqual({ action: "ignore" });
    expect(keyLabel(" ", "Space")).toBe("Space");
    expect(keyLabel("ArrowRight", "Space")).toBe("ArrowRight");
  });
});

describe("the status badge", () => {
  it.each<[Record<string, unknown> | null, { tone: string; text: string; detail: string }, string]>([
    [null, { tone: "neutral", text: "Disconnected", detail: "" }, "no status yet"],
    [{ state: "CONNECTED", source: "demo" }, { tone: "info", text: "DEMO DATA", detail: " · 0 Hz" }, "the demo is info, not ok"],
    [{ state: "CONNECTED", source: "live", game: "gt7", packetType: "TILDE", packetRate: 59.6 }, { tone: "ok", text: "Connected", detail: " · ~ · 60 Hz" }, "GT7 shows its packet"],
    [{ state: "CONNECTED", source: "live", game: "f1", packetRate: 20.2 }, { tone: "ok", text: "Connected", detail: " · F1 25 · 20 Hz" }, "another game shows its short name"],
    [{ state: "CONNECTED", source: "replay", game: "gt7", packetType: "B", packetRate: 60 }, { tone: "ok", text: "REPLAY", detail: " · B · 60 Hz" }, "a replay"],
    [{ state: "WAITING_FOR_GAME", source: "live", game: "fh" }, { tone: "warn", text: "Waiting for FH", detail: " · FH" }, "waiting names the game"],
    [{ state: "CONNECTING", source: "live", game: "gt7" }, { tone: "warn", text: "Connecting", detail: "" }, "connecting"],
    [
      { state: "CONNECTING", source: "live", game: "gt7", discovering: true, messageKey: "conn.msg.detecting" },
      { tone: "warn", text: "Detecting game…", detail: "" },
      "detecting a game",
    ],
    [{ state: "UDP_PORT_BUSY", source: "live", game: "gt7" }, { tone: "err", text: "UDP port busy", detail: "" }, "every other state is an error"],
    [{ state: "DECRYPTION_ERROR", source: "live", game: "gt7" }, { tone: "err", text: "Decryption error", detail: "" }, "decryption"],
  ])("%j → %j (%s)", (status, badge) => {
    expect(statusBadge(status, en)).toEqual(badge);
  });
});

describe("the connection diagnostics", () => {
  it.each<[number | null, string]>([
    [null, "—"],
    [0, "0 ms"],
    [999, "999 ms"],
    [1000, "1.0 s"],
    [12_345, "12.3 s"],
  ])("age %j → %j", (ms, text) => {
    expect(ageText(ms)).toBe(text);
  });

  const rows = (status: Record<string, unknown> | null, game: string, pcIp = "") =>
    Object.fromEntries(diagnosticRows(status, game, en, "en", pcIp).map((row) => [en(row.key), row.value]));

  it("shows GT7's rows with their defaults and forms", () => {
    const shown = rows(
      {
        psIp: "192.168.0.10",
        packetType: "TILDE",
        requested: "C",
        packetsReceived: 12345,
        packetRate: 59.6,
        lastPacketAgeMs: 16,
        packetLossPct: 1.25,
        heartbeatsSent: 7,
        heartbeatAgeMs: 2500,
        decryptErrors: 0,
        droppedEstimate: 3,
      },
      "gt7",
    );
    expect(shown).toMatchObject({
      "PlayStation IP": "192.168.0.10",
      "Local receive port": "33740",
      "Requested packet": "C",
      "Packet type": "~",
      "Packets received": "12,345",
      "Packet rate": "60 Hz",
      "Last packet age": "16 ms",
      "Packet ID": "—",
      "Dropped (estimate)": "3",
      "Packet loss (estimate)": "1.3 %",
      Heartbeat: "7 sent, last 2.5 s",
      "Ignored (other devices)": "0",
    });
    expect(shown["Last network error"]).toBeUndefined();
  });

  it("shows another game's rows, the PC address and the last error when set", () => {
    const shown = rows({ localPort: 9996, packetsReceived: 5, packetRate: 20, lastError: "connection refused" }, "ac", "192.168.0.20");
    expect(shown).toEqual({
      Game: "Assetto Corsa",
      "Local receive port": "9996",
      "Packets received": "5",
      "Packet rate": "20 Hz",
      "Last packet age": "—",
      "Ignored (other devices)": "0",
      "PC IP address": "192.168.0.20",
      "Last network error": "connection refused",
    });
  });
});
