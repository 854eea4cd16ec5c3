// The badge of a link's path: direct, relay, or still connecting; none without a path.
export interface PathBadge {
  kind: "direct" | "relay" | "connecting";
  label: string;
  hint: string | undefined;
}

export function pathBadge(path: string, t: (key: string) => string): PathBadge | undefined {
  if (path === "") return undefined;
  if (path === "direct") return { kind: "direct", label: t("remote.path.direct"), hint: t("remote.path.directHelp") };
  if (path === "relay") return { kind: "relay", label: t("remote.path.relay"), hint: t("remote.path.relayHelp") };
  return { kind: "connecting", label: t("remote.path.connecting"), hint: undefined };
}
