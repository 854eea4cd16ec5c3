import { render } from "preact";

import "./widget_kinds";
import { App } from "./app/shell";
import { startWindow } from "./app/window";
import { log } from "./host";
import "./style.css";

const root = document.getElementById("app");
if (root) render(<App />, root);
startWindow().catch((error: unknown) => {
  log("error", `start-up failed: ${error instanceof Error ? error.message : String(error)}`);
});
