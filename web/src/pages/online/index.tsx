// The Online page: the error banner, the sign-in card, and once signed in the profile, the
// ranking consent and the teams beside the selected team's library and the challenges. The
// library and the challenges are keyed by account and team, so either change starts them anew.
import { useState } from "preact/hooks";

import { deployment } from "../../app/deployment";
import { call, currentHost } from "../../host";
import { currentLanguage, t } from "../../i18n";
import { type Account, onlineStore, type Team } from "../../online";
import { ChallengesView } from "./challenges";
import { TeamLibrary } from "./library";
import { bannerKey, initials, inviteSubmittable, kInviteCodeLength, kPasswordMax, kTeamNameMax, kUserNameMax, portalUrl } from "./rules";
import "./online.css";

const store = onlineStore;

// The maker's account portal: through the shell on the desktop host, else a tab without
// opener or referrer. Any failure shows as `unavailable`.
async function openPortal(): Promise<void> {
  try {
    const values = await deployment.load((method) => call(method));
    const url = portalUrl(values.makerHost, currentLanguage());
    if (url === null) throw new Error("no portal");
    if (currentHost().kind === "desktop") await call("open_online", { url });
    // With noopener the call answers null even when the tab opened: there is nothing to check.
    else window.open(url, "_blank", "noopener,noreferrer");
  } catch {
    store.error.value = "unavailable";
  }
}

function Banner() {
  const code = store.error.value;
  if (code === null) return null;
  return (
    <p class="online-banner" role="alert" data-error={code}>
      <span>{t(bannerKey(code))}</span>
      <button type="button" data-action="dismiss" aria-label={t("online.dismiss")} title={t("online.dismiss")} onClick={() => (store.error.value = null)}>
        ×
      </button>
    </p>
  );
}

function SignIn() {
  const [username, setUsername] = useState("");
  const [password, setPassword] = useState("");
  const busy = store.busy.value;
  const submit = async (event: Event) => {
    event.preventDefault();
    if (busy || username === "" || password === "") return;
    await store.signIn(username, password);
    if (store.account.value !== null) setPassword("");
  };
  return (
    <section class="online-card online-signin" data-part="signin">
      <h3>{t("online.login")}</h3>
      <p class="online-hint">{t("online.intro")}</p>
      <form onSubmit={submit}>
        <label>
          {t("online.username")}
          <input name="username" required maxLength={kUserNameMax} autoComplete="username" value={username} onInput={(e) => setUsername(e.currentTarget.value)} />
        </label>
        <label>
          {t("online.password")}
          <input
            name="password"
            type="password"
            required
            maxLength={kPasswordMax}
            autoComplete="current-password"
            value={password}
            onInput={(e) => setPassword(e.currentTarget.value)}
          />
        </label>
        <button type="submit" data-action="sign-in" title={t("online.session")} disabled={busy}>
          {busy ? t("online.working") : t("online.login")}
        </button>
      </form>
      <p class="online-hint">
        {t("online.portalHelp")}{" "}
        <button type="button" data-action="portal" onClick={() => void openPortal()}>
          {t("online.portal")}
        </button>
      </p>
    </section>
  );
}

const roleText = (team: Team) => t(`online.role.${team.role}`);

function Profile({ account, team }: { account: Account; team: Team | null }) {
  const busy = store.busy.value;
  return (
    <section class="online-card online-profile" data-part="profile">
      <div class="online-avatar" aria-hidden="true">
        {initials(account.name, account.username)}
      </div>
      <div>
        <strong class="online-text" data-field="name">
          {account.name}
        </strong>{" "}
        <span class="online-text" data-field="username">
          · @{account.username}
        </span>
        {team && (
          <p class="online-text" data-field="team">
            {team.name} · {roleText(team)}
          </p>
        )}
      </div>
      <div class="online-actions">
        <button type="button" data-action="portal" disabled={busy} onClick={() => void openPortal()}>
          {t("online.portal")}
        </button>
        <button type="button" data-action="sign-out" disabled={busy} onClick={() => void store.signOut()}>
          {t("online.logout")}
        </button>
      </div>
    </section>
  );
}

function Ranking({ account }: { account: Account }) {
  const busy = store.busy.value;
  const on = account.lapRankingEnabled && !account.rankingRevocationPending;
  const disable = () => {
    if (window.confirm(t("online.ranking.confirmRevoke"))) void store.setRankingConsent(false);
  };
  return (
    <section class="online-card" data-part="ranking">
      <h3>
        {t("online.ranking.title")}{" "}
        <span class="online-chip" data-on={on ? "1" : "0"}>
          {t(on ? "online.ranking.on" : "online.ranking.off")}
        </span>
      </h3>
      <p class="online-hint">{t("online.ranking.explain")}</p>
      {account.rankingRevocationPending ? (
        <p data-state="pending">{t("online.ranking.pending")}</p>
      ) : account.lapRankingEnabled ? (
        <p data-state="enabled">
          {t("online.ranking.enabled")}{" "}
          <button type="button" data-action="ranking-off" disabled={busy} onClick={disable}>
            {t("online.ranking.disable")}
          </button>
        </p>
      ) : (
        <p data-state="disabled">
          {t("online.ranking.disabled")}{" "}
          <button type="button" data-action="ranking-on" disabled={busy} onClick={() => void store.setRankingConsent(true)}>
            {t("online.ranking.enable")}
          </button>
        </p>
      )}
    </section>
  );
}

function TeamForms() {
  const [name, setName] = useState("");
  const [code, setCode] = useState("");
  const busy = store.busy.value;
  const create = async (event: Event) => {
    event.preventDefault();
    if (busy || name.trim() === "") return;
    await store.createTeam(name);
    if (store.error.value === null) setName("");
  };
  const join = async (event: Event) => {
    event.preventDefault();
    if (busy || !inviteSubmittable(code)) return;
    await store.joinTeam(code);
    if (store.error.value === null) setCode("");
  };
  return (
    <div class="online-forms">
      <form data-form="create" onSubmit={create}>
        <h4>{t("online.create")}</h4>
        <label>
          {t("online.name")}
          <input name="team-name" required maxLength={kTeamNameMax} value={name} onInput={(e) => setName(e.currentTarget.value)} />
        </label>
        <button type="submit" data-action="create-team" disabled={busy || name.trim() === ""}>
          {t("online.create")}
        </button>
      </form>
      <form data-form="join" onSubmit={join}>
        <h4>{t("online.join")}</h4>
        <label>
          {t("online.code")}
          <input
            name="invite-code"
            required
            minLength={kInviteCodeLength}
            maxLength={kInviteCodeLength}
            autoComplete="off"
            spellcheck={false}
            value={code}
            onInput={(e) => setCode(e.currentTarget.value)}
          />
        </label>
        <button type="submit" data-action="join-team" disabled={busy || !inviteSubmittable(code)}>
          {t("online.join")}
        </button>
      </form>
    </div>
  );
}

function Teams({ teams, selected }: { teams: Team[]; selected: number | null }) {
  const busy = store.busy.value;
  return (
    <section class="online-card" data-part="teams">
      <h3>
        {t("online.teams")}{" "}
        <button type="button" data-action="refresh-teams" disabled={busy} onClick={() => void store.refreshTeams()}>
          {t("online.refresh")}
        </button>
      </h3>
      {teams.length > 0 ? (
        <>
          <select name="team" value={selected === null ? "" : String(selected)} onChange={(e) => store.selectTeamId(Number(e.currentTarget.value))}>
            {teams.map((team) => (
              <option key={team.id} value={String(team.id)}>
                {team.name} · {roleText(team)}
              </option>
            ))}
          </select>
          <details class="online-fold" data-fold="new-team">
            <summary>{t("online.newTeam")}</summary>
            <TeamForms />
          </details>
        </>
      ) : (
        <>
          <p class="online-hint">{t("online.empty")}</p>
          <TeamForms />
        </>
      )}
    </section>
  );
}

export default function OnlinePage() {
  const account = store.account.value;
  const teams = store.teams.value;
  const selected = store.selectedTeamId.value;
  const team = teams.find((entry) => entry.id === selected) ?? null;
  return (
    <div class="online-page" data-page="online">
      <h2 title={t("online.intro")}>{t("online.title")}</h2>
      <Banner />
      {account === null ? (
        <SignIn />
      ) : (
        <div class="online-columns">
          <aside class="online-side">
            <Profile account={account} team={team} />
            <Ranking account={account} />
          </aside>
          <main class="online-main">
            <Teams teams={teams} selected={selected} />
            {team && <TeamLibrary key={`${account.id}:${team.id}`} account={account} team={team} />}
            <ChallengesView key={`${account.id}:${team?.id ?? "none"}`} account={account} team={team} />
          </main>
        </div>
      )}
    </div>
  );
}
