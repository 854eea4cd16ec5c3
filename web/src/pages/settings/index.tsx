// The Settings page: the top row (technical mode, the tour, a problem report), the index, the
// search and the sections under their four groups. Each section remembers whether it is open;
// the search shows only the sections whose title or text holds the query.
import { Component, type ComponentType } from "preact";
import { useCallback, useEffect, useRef, useState } from "preact/hooks";

import { ReportButton } from "../../app/report_button";
import { panesAllowed } from "../../app/start_up";
import { mode } from "../../app/stores";
import { ui } from "../../app/ui_store";
import { currentHost, currentPlatform } from "../../host";
import { t } from "../../i18n";
import { settings } from "../../settings/current";
import { BackupSection } from "./backup";
import { ConnectionPanel } from "./connection_panel";
import { OverlaySection } from "./overlay";
import { matchingSections } from "./search";
import { DashboardSection, DerivedSection, DisplaySection, NotifySection, PitWallSection, RecordingSection, UnitsSection } from "./sections";
import { VoiceSection } from "./voice";
import { AboutSection, AdvancedSection, type AppInfo, useAppInfo } from "./system_sections";
import "./settings.css";

type GroupId = "start" | "race" | "data" | "system";

interface SectionDef {
  id: string;
  group: GroupId;
  title: string; // message key
  open: boolean; // by default
  shown?: () => boolean;
  // Absent for the sections another part of the program fills; their places are kept here.
  Body?: ComponentType<{ info: AppInfo; panes: boolean }>;
}

const kGroups: { id: GroupId; title: string }[] = [
  { id: "start", title: "settings.group.start" },
  { id: "race", title: "settings.group.race" },
  { id: "data", title: "settings.group.data" },
  { id: "system", title: "settings.group.system" },
];

const panesHere = () => panesAllowed(currentPlatform(), currentHost().kind);

export const kSections: readonly SectionDef[] = [
  { id: "connection", group: "start", title: "settings.connection", open: true, Body: () => <ConnectionPanel /> },
  { id: "units", group: "start", title: "settings.units", open: false, Body: UnitsSection },
  { id: "display", group: "start", title: "settings.display", open: false, Body: DisplaySection },
  { id: "dashboard", group: "race", title: "settings.dashboard", open: false, Body: DashboardSection },
  { id: "engineer", group: "race", title: "voice.title", open: true, Body: VoiceSection },
  { id: "overlay", group: "race", title: "overlay.title", open: false, shown: panesHere, Body: OverlaySection },
  { id: "pitwall", group: "race", title: "pitwall.title", open: false, shown: panesHere, Body: PitWallSection },
  { id: "notify", group: "race", title: "notify.title", open: false, Body: NotifySection },
  { id: "recording", group: "data", title: "settings.recording", open: false, Body: RecordingSection },
  { id: "derived", group: "data", title: "settings.derived", open: false, shown: () => settings.state.value.technical, Body: DerivedSection },
  { id: "backup", group: "data", title: "backup.title", open: true, Body: BackupSection },
  { id: "advanced", group: "system", title: "settings.advanced", open: false, Body: AdvancedSection },
  { id: "about", group: "system", title: "settings.about", open: false, Body: AboutSection },
];

const kOpenKey = "varnell.section.";

function storage(): Storage | undefined {
  try {
    return window.localStorage;
  } catch {
    return undefined;
  }
}

function storedOpen(section: SectionDef): boolean {
  const stored = storage()?.getItem(kOpenKey + section.id);
  return stored === "1" ? true : stored === "0" ? false : section.open;
}

function storeOpen(id: string, open: boolean): void {
  try {
    storage()?.setItem(kOpenKey + id, open ? "1" : "0");
  } catch {
    // A window without storage forgets the state on reload.
  }
}

interface SectionViewProps {
  section: SectionDef;
  isOpen: boolean;
  shown: boolean;
  info: AppInfo;
  panes: boolean;
  toggle: (id: string, open: boolean) => void;
  register: (id: string, element: HTMLElement | null) => void;
}

// One section; a search keystroke that changes neither its visibility nor its open state
// leaves it, and its body, as they are.
class SectionView extends Component<SectionViewProps> {
  override shouldComponentUpdate(next: SectionViewProps): boolean {
    const now = this.props;
    return next.section !== now.section || next.isOpen !== now.isOpen || next.shown !== now.shown || next.info !== now.info || next.panes !== now.panes;
  }

  override render() {
    const { section, isOpen, shown, info, panes, toggle, register } = this.props;
    const Body = section.Body as ComponentType<{ info: AppInfo; panes: boolean }>;
    return (
      <section
        class="settings-section"
        data-section={section.id}
        data-tour={section.id === "connection" ? "connection" : undefined}
        hidden={!shown}
        ref={(element) => register(section.id, element)}
      >
        <h4>
          <button type="button" aria-expanded={isOpen} onClick={() => toggle(section.id, !isOpen)}>
            {t(section.title)}
          </button>
        </h4>
        <div class="settings-body" data-body={section.id} hidden={!isOpen}>
          <Body info={info} panes={panes} />
        </div>
      </section>
    );
  }
}

// The sections this window shows, in page order.
const visibleSections = () => kSections.filter((section) => section.Body !== undefined && (section.shown?.() ?? true));

export default function SettingsPage() {
  const info = useAppInfo();
  const s = settings.state.value;
  const sections = visibleSections();
  const panes = panesHere() && mode.kind !== "pane";
  const [open, setOpen] = useState<Record<string, boolean>>(() => Object.fromEntries(kSections.map((section) => [section.id, storedOpen(section)])));
  const [query, setQuery] = useState("");
  const [matches, setMatches] = useState<string[] | null>(null);
  const [current, setCurrent] = useState<string>(sections[0]?.id ?? "");
  const elements = useRef(new Map<string, HTMLElement>());

  const toggle = useCallback((id: string, next: boolean) => {
    setOpen((before) => ({ ...before, [id]: next }));
    storeOpen(id, next);
  }, []);
  const register = useCallback((id: string, element: HTMLElement | null) => {
    if (element) elements.current.set(id, element);
    else elements.current.delete(id);
  }, []);

  const search = (text: string) => {
    setQuery(text);
    if (text.trim() === "") {
      setMatches(null);
      return;
    }
    const found = matchingSections(
      sections.map((section) => ({ id: section.id, title: t(section.title), text: elements.current.get(section.id)?.textContent ?? "" })),
      text,
    );
    setMatches(found);
  };

  // The index marks the first shown section whose top lies in the upper 30 % of the view.
  useEffect(() => {
    const mark = () => {
      const limit = window.innerHeight * 0.3;
      for (const section of visibleSections()) {
        const element = elements.current.get(section.id);
        if (!element || element.hidden) continue;
        const top = element.getBoundingClientRect().top;
        if (top >= 0 && top <= limit) {
          setCurrent(section.id);
          return;
        }
      }
    };
    window.addEventListener("scroll", mark, { passive: true, capture: true });
    return () => window.removeEventListener("scroll", mark, { capture: true });
  }, []);

  const choose = (id: string) => {
    if (!open[id]) toggle(id, true);
    setCurrent(id);
    requestAnimationFrame(() => elements.current.get(id)?.scrollIntoView({ block: "start" }));
  };

  const shownIds = new Set(matches ?? sections.map((section) => section.id));
  return (
    <div class="settings-page">
      <h2 class="settings-title">{t("settings.title")}</h2>
      <div class="settings-top">
        <label class="toggle">
          <input type="checkbox" checked={s.technical} onChange={(event) => settings.set({ technical: event.currentTarget.checked })} />
          {t("settings.technical")}
        </label>
        <button type="button" data-tour="tour-replay" title={t("tour.replayTip")} onClick={() => (ui.tourStep.value = 0)}>
          {t("tour.replayButton")}
        </button>
        <ReportButton screen="settings" />
      </div>
      <div class="settings-layout">
        <nav class="settings-index" aria-label={t("settings.index")}>
          {kGroups.map((group) => {
            const inGroup = sections.filter((section) => section.group === group.id && shownIds.has(section.id));
            if (inGroup.length === 0) return null;
            return (
              <div key={group.id}>
                <strong>{t(group.title)}</strong>
                <ul>
                  {inGroup.map((section) => (
                    <li key={section.id}>
                      <button type="button" data-index={section.id} aria-current={current === section.id ? "true" : undefined} onClick={() => choose(section.id)}>
                        {t(section.title)}
                      </button>
                    </li>
                  ))}
                </ul>
              </div>
            );
          })}
        </nav>
        <div class="settings-sections">
          <input
            type="search"
            class="settings-search"
            placeholder={t("settings.search")}
            aria-label={t("settings.search")}
            value={query}
            onInput={(event) => search(event.currentTarget.value)}
          />
          {matches !== null && matches.length === 0 && <p class="settings-no-match">{t("settings.noMatch")}</p>}
          {kGroups.map((group) => {
            const inGroup = sections.filter((section) => section.group === group.id);
            const anyShown = inGroup.some((section) => shownIds.has(section.id));
            return (
              <section key={group.id} class="settings-group" data-group={group.id} hidden={!anyShown}>
                <h3>{t(group.title)}</h3>
                {inGroup.map((section) => (
                  <SectionView
                    key={section.id}
                    section={section}
                    isOpen={matches !== null ? true : (open[section.id] ?? section.open)}
                    shown={shownIds.has(section.id)}
                    info={info}
                    panes={panes}
                    toggle={toggle}
                    register={register}
                  />
                ))}
              </section>
            );
          })}
        </div>
      </div>
    </div>
  );
}
