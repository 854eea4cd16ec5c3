import { render } from "preact";

import { App } from "./app";
import { bindDocumentLanguage } from "./i18n";
import { startUpInBackground } from "./startup";
import "./style.css";

bindDocumentLanguage();
const root = document.getElementById("app");
if (root) render(<App />, root);
startUpInBackground();
