// The connection panel: the game, its address or port, connect, find, detect, test, the demo,
// the status badge and the diagnostics. Shown in the Settings page's Connection section and,
// compact, in the first run's wizard. Engine commands that fail are ignored: the status event
// shows the outcome.
import { useEffect, useState } from "preact/hooks";

import type { EngineStatus } from "../../../generated/events";
import { followingDriver } from "../../dashboard/document/follow";
import { liveConnected, useEngineStatus } from "../../app/engine_status";
import { packetName } from "../../app/status_badge";
import { StatusBadge } from "../../app/status_badge_view";
import { toasts } from "../../app/stores";
import { ui } from "../../app/ui_store";
import { dashboardWiring } from "../../app/window";
import { call, currentHost, currentPlatform, engineCommand, ensureLocalNetwork, telemetry } from "../../host";
import { currentLanguage, statusText, t } from "../../i18n";
import { gameById, registry, type GameEntry } from "../../registry";
import { settings } from "../../settings/current";
import { diagnosticRows } from "./diagnostics";
import { connectAllowed, ipv4Address, portDigits, portValue } from "./fields";

export const kTestWaitMs = 4000;

// Stores the game and switches the dashboards to it.
export function chooseGame(game: string): void {
  const wiring = dashboardWiring();
  if (wiring) wiring.sync.switchGameDocument(game).catch(() => settings.set({ game }));
  else settings.set({ game });
}

async function permitted(): Promise<boolean> {
  if (await ensureLocalNetwork()) return true;
  toasts.push(t("conn.permissionDenied"), "error");
  return false;
}

// The port field's settings key: F1 25 and the two Forza games type their port.
function portKey(game: GameEntry): "f1Port" | "forzaPort" | null {
  if (game.id === "f1") return "f1Port";
  if (game.id === "forza" || game.id === "fh") return "forzaPort";
  return null;
}

function useLocalAddresses(wanted: boolean): string[] {
  const [addresses, setAddresses] = useState<string[]>([]);
  useEffect(() => {
    if (!wanted || currentHost().kind === "none") return;
    let live = true;
    call("local_addresses")
      .then((answer) => {
        if (live && Array.isArray(answer)) setAddresses(answer.filter((entry): entry is string => typeof entry === "string"));
      })
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [wanted]);
  return addresses;
}

export function Diagnostics({ status, game }: { status: EngineStatus | null; game: string }) {
  const locale = currentLanguage() === "pt-BR" ? "pt-BR" : "en";
  const rows = diagnosticRows(status, game, t, locale, game === "ac" ? settings.state.value.gameConn.acIp : "");
  return (
    <dl class="diagnostics">
      {rows.map((row) => (
        <div key={row.key} data-diag={row.key}>
          <dt>{t(row.key)}</dt>
          <dd>{row.value}</dd>
        </div>
      ))}
    </dl>
  );
}

function DisconnectButton() {
  return (
    <button type="button" data-action="disconnect" onClick={() => engineCommand({ type: "disconnect" })}>
      {t("conn.disconnect")}
    </button>
  );
}

function Gt7Fields({ status }: { status: EngineStatus | null }) {
  const s = settings.state.value;
  const [ip, setIp] = useState(s.psIp);
  // A found PlayStation's address (or another window's change) shows in the field.
  useEffect(() => setIp(s.psIp), [s.psIp]);
  const [testing, setTesting] = useState(false);
  const address = ipv4Address(ip);
  const connected = liveConnected(status);
  const connect = async (): Promise<boolean> => {
    if (address === null || !(await permitted())) return false;
    settings.set({ psIp: address });
    engineCommand({ type: "connectLive", ip: address, mode: settings.value.packetMode });
    return true;
  };
  const test = async () => {
    setTesting(true);
    try {
      if (!(await connect())) return;
      await new Promise((done) => setTimeout(done, kTestWaitMs));
      const now = telemetry.status;
      if (now && now.source === "live" && (now.state === "CONNECTED" || now.state === "PACKETS_RECEIVED"))
        toasts.push(t("conn.test.ok", { rate: Math.round(now.packetRate ?? 0), p: packetName(now.packetType) || "—" }), "success");
      else toasts.push(t("conn.test.fail", { reason: statusText(now?.messageKey ?? "conn.msg.idle") }), "warning");
    } finally {
      setTesting(false);
    }
  };
  return (
    <div class="conn-fields" data-game="gt7">
      <label>
        {t("conn.ip")}
        <input
          type="text"
          inputMode="decimal"
          data-field="psIp"
          placeholder={t("conn.ipPlaceholder")}
          value={ip}
          aria-invalid={ip.trim() !== "" && address === null}
          onInput={(event) => setIp(event.currentTarget.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter" && address !== null) void connect();
          }}
        />
      </label>
      {s.technical && (
        <label>
          {t("conn.mode")}
          <select value={s.packetMode} onChange={(event) => settings.set({ packetMode: event.currentTarget.value })}>
            {["AUTO", "C", "TILDE", "B", "A"].map((mode) => (
              <option key={mode} value={mode}>
                {t(`conn.mode.${mode}`)}
              </option>
            ))}
          </select>
        </label>
      )}
      <div class="conn-buttons">
        {connected ? (
          <DisconnectButton />
        ) : (
          <>
            <button type="button" data-action="connect" disabled={address === null} onClick={() => void connect()}>
              {t("conn.connect")}
            </button>
            <button type="button" data-action="find" title={t("conn.find.help")} onClick={() => void permitted().then((ok) => ok && engineCommand({ type: "findPlayStation" }))}>
              {t("conn.find")}
            </button>
          </>
        )}
        {(address !== null || connected) && (
          <button type="button" data-action="test" title={t("conn.testTip")} disabled={testing} onClick={() => void test()}>
            {testing ? t("conn.test.running") : t("conn.test")}
          </button>
        )}
      </div>
    </div>
  );
}

function OtherGameFields({ game, status }: { game: GameEntry; status: EngineStatus | null }) {
  const s = settings.state.value;
  const key = portKey(game);
  const [port, setPort] = useState(key ? String(s.gameConn[key]) : "");
  const [pcIp, setPcIp] = useState(s.gameConn.acIp);
  const storedPort = key ? s.gameConn[key] : null;
  useEffect(() => {
    if (storedPort !== null) setPort(String(storedPort));
  }, [storedPort]);
  useEffect(() => setPcIp(s.gameConn.acIp), [s.gameConn.acIp]);
  const isAc = game.id === "ac";
  const listens = game.transport.kind === "udpListen";
  const addresses = useLocalAddresses(listens);
  const typedPort = key ? portValue(port) : null;
  const pcAddress = isAc ? ipv4Address(pcIp) : null;
  const valid = connectAllowed(game.id, port, pcIp);
  const connected = liveConnected(status);
  const connect = async () => {
    if (!valid) return;
    if (game.transport.kind !== "sharedMemory" && !(await permitted())) return;
    const conn = { ...settings.value.gameConn };
    if (key && typedPort !== null) conn[key] = typedPort;
    if (isAc && pcAddress !== null) conn.acIp = pcAddress;
    settings.set({ gameConn: conn });
    engineCommand({ type: "connectGame", game: game.id, ip: isAc ? pcAddress : null, port: key ? typedPort : null });
  };
  const shownPort = key ? (typedPort ?? s.gameConn[key]) : game.transport.port;
  return (
    <div class="conn-fields" data-game={game.id}>
      {key && (
        <label>
          {t("conn.port")}
          <input
            type="text"
            inputMode="numeric"
            data-field="port"
            value={port}
            aria-invalid={typedPort === null}
            onInput={(event) => {
              const digits = portDigits(event.currentTarget.value);
              event.currentTarget.value = digits;
              setPort(digits);
            }}
          />
        </label>
      )}
      {isAc && (
        <label>
          {t("conn.pcIp")}
          <input
            type="text"
            inputMode="decimal"
            data-field="acIp"
            placeholder={t("conn.ipPlaceholder")}
            value={pcIp}
            aria-invalid={pcIp.trim() !== "" && pcAddress === null}
            onInput={(event) => setPcIp(event.currentTarget.value)}
          />
        </label>
      )}
      {listens && addresses.length > 0 && <p class="conn-send-to">{t("conn.sendTo", { ips: addresses.join(", "), port: shownPort ?? "—" })}</p>}
      <div class="conn-buttons">
        {connected ? (
          <DisconnectButton />
        ) : (
          <button type="button" data-action="connect" disabled={!valid} onClick={() => void connect()}>
            {t("conn.connect")}
          </button>
        )}
        <button
          type="button"
          data-action="detect"
          title={t("game.detect.help")}
          onClick={() =>
            void permitted().then((ok) => ok && engineCommand({ type: "detectGame", f1Port: settings.value.gameConn.f1Port, forzaPort: settings.value.gameConn.forzaPort }))
          }
        >
          {t("game.detect")}
        </button>
      </div>
    </div>
  );
}

export function ConnectionPanel({ compact = false }: { compact?: boolean }) {
  const status = useEngineStatus();
  const s = settings.state.value;
  if (followingDriver.value)
    return (
      <div class="connection-panel" data-following="yes">
        <p>{t("conn.following", { name: t("conn.theDriver") })}</p>
        <button type="button" onClick={() => ui.setPage("engineer")}>
          {t("conn.openRemote")}
        </button>
      </div>
    );
  const game = gameById(s.game) ?? (registry.games[0] as GameEntry);
  const lang = currentLanguage();
  const demo = status?.source === "demo";
  return (
    <div class="connection-panel" data-compact={compact ? "yes" : "no"}>
      <label class="conn-game" title={`${t("conn.inGame")} ${lang === "pt-BR" ? game.setupPt : game.setupEn}`}>
        {t("game.label")}
        <select data-field="game" value={game.id} onChange={(event) => chooseGame(event.currentTarget.value)}>
          {registry.games.map((entry) => (
            <option key={entry.id} value={entry.id}>
              {entry.name}
            </option>
          ))}
        </select>
      </label>
      <label class="toggle">
        <input type="checkbox" checked={s.gameAuto} onChange={(event) => settings.set({ gameAuto: event.currentTarget.checked })} />
        {t("conn.gameAuto")}
      </label>
      {game.id === "gt7" ? <Gt7Fields key="gt7" status={status} /> : <OtherGameFields key={game.id} game={game} status={status} />}
      <div class="conn-demo">
        {demo ? (
          <button type="button" data-action="stop-demo" onClick={() => engineCommand({ type: "disconnect" })}>
            {t("conn.demoStop")}
          </button>
        ) : (
          <button type="button" data-action="start-demo" title={t("conn.demoTip")} onClick={() => engineCommand({ type: "startDemo", game: game.id })}>
            {t("conn.demo")}
          </button>
        )}
      </div>
      <div class="conn-status">
        <StatusBadge {...(compact ? {} : { target: "status" })} />
        <p class="conn-message">{statusText(status?.messageKey ?? "conn.msg.idle")}</p>
      </div>
      {!compact && (
        <>
          <label class="toggle">
            <input type="checkbox" checked={s.autoConnect} onChange={(event) => settings.set({ autoConnect: event.currentTarget.checked })} />
            {t("conn.autoConnect")}
          </label>
          <details class="conn-details">
            <summary>{t("conn.details")}</summary>
            <Diagnostics status={status} game={game.id} />
            {/* The firewall hint exists for Windows only; elsewhere GT7 shows none. */}
            {game.id !== "gt7" ? <p class="conn-help">{t("conn.localHelp")}</p> : currentPlatform() === "windows" && <p class="conn-help">{t("conn.firewall.win")}</p>}
          </details>
        </>
      )}
    </div>
  );
}
