// The general messages of the English table, one file per family.
import type { TableSource } from "../../table";
import alertsMessages from "./alerts";
import analysisMessages from "./analysis";
import appMessages from "./app";
import benchMessages from "./bench";
import boardsMessages from "./boards";
import bugReportMessages from "./bug_report";
import canvasMessages from "./canvas";
import coachingMessages from "./coaching";
import commonMessages from "./common";
import compareMessages from "./compare";
import connMessages from "./conn";
import cornerMessages from "./corner";
import cornerProgressMessages from "./corner_progress";
import diagMessages from "./diag";
import discordMessages from "./discord";
import docMessages from "./doc";
import editorMessages from "./editor";
import emptyMessages from "./empty";
import engineerMessages from "./engineer";
import errorMessages from "./error";
import exportMessages from "./export";
import filesMessages from "./files";
import gameMessages from "./game";
import historyMessages from "./history";
import inspMessages from "./insp";
import inspectorMessages from "./inspector";
import lapMessages from "./lap";
import learningTrackMessages from "./learning_track";
import librarySyncMessages from "./library_sync";
import maintenanceMessages from "./maintenance";
import maxMessages from "./max";
import menuMessages from "./menu";
import navMessages from "./nav";
import noReferenceMessages from "./no_reference";
import notifyMessages from "./notify";
import orientMessages from "./orient";
import overlayMessages from "./overlay";
import paneMessages from "./pane";
import pitwallMessages from "./pitwall";
import playerMessages from "./player";
import progressMessages from "./progress";
import remoteMessages from "./remote";
import replayMessages from "./replay";
import reportMessages from "./report";
import ruleMessages from "./rule";
import screenMessages from "./screen";
import sessionsMessages from "./sessions";
import settingsMessages from "./settings";
import setupMessages from "./setup";
import shareMessages from "./share";
import sourceMessages from "./source";
import statusMessages from "./status";
import stintsMessages from "./stints";
import strategyMessages from "./strategy";
import supportMessages from "./support";
import termsMessages from "./terms";
import themeMessages from "./theme";
import timeMessages from "./time";
import toastMessages from "./toast";
import toolsMessages from "./tools";
import tourMessages from "./tour";
import towerMessages from "./tower";
import trackMessages from "./track";
import tracksMessages from "./tracks";
import trainingMessages from "./training";
import unknownWidgetMessages from "./unknown_widget";
import versionMessages from "./version";
import viewerMessages from "./viewer";
import voiceMessages from "./voice";
import welcomeMessages from "./welcome";
import wizardMessages from "./wizard";

export const general: readonly TableSource[] = [
  alertsMessages,
  analysisMessages,
  appMessages,
  benchMessages,
  boardsMessages,
  bugReportMessages,
  canvasMessages,
  coachingMessages,
  commonMessages,
  compareMessages,
  connMessages,
  cornerMessages,
  cornerProgressMessages,
  diagMessages,
  discordMessages,
  docMessages,
  editorMessages,
  emptyMessages,
  engineerMessages,
  errorMessages,
  exportMessages,
  filesMessages,
  gameMessages,
  historyMessages,
  inspMessages,
  inspectorMessages,
  lapMessages,
  learningTrackMessages,
  librarySyncMessages,
  maintenanceMessages,
  maxMessages,
  menuMessages,
  navMessages,
  noReferenceMessages,
  notifyMessages,
  orientMessages,
  overlayMessages,
  paneMessages,
  pitwallMessages,
  playerMessages,
  progressMessages,
  remoteMessages,
  replayMessages,
  reportMessages,
  ruleMessages,
  screenMessages,
  sessionsMessages,
  settingsMessages,
  setupMessages,
  shareMessages,
  sourceMessages,
  statusMessages,
  stintsMessages,
  strategyMessages,
  supportMessages,
  termsMessages,
  themeMessages,
  timeMessages,
  toastMessages,
  toolsMessages,
  tourMessages,
  towerMessages,
  trackMessages,
  tracksMessages,
  trainingMessages,
  unknownWidgetMessages,
  versionMessages,
  viewerMessages,
  voiceMessages,
  welcomeMessages,
  wizardMessages,
];
