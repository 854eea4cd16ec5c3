import { render } from "preact";

import { App } from "./app";
import { startUpInBackground } from "./startup";
import "./style.css";

const root = document.getElementById("app");
if (root) render(<App />, root);
startUpInBackground();
