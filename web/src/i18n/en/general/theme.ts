// Dashboard themes.
import { family } from "../../table";

export default family("theme", {
  button: "Colours",
  clearCustom: "Also remove the colours set on single widgets ({n}) so the theme shows everywhere",
  frame: "Coloured frame",
  "frame.accent": "Accent colour",
  "frame.category": "By category",
  "frame.categoryHelp": "Each widget's frame takes the colour of its channel's category.",
  "frame.color": "Frame colour",
  "frame.help": "Every widget gets a frame in the colour you choose.",
  "frame.off": "No frame",
  "frame.width": "Thickness",
  help: "Pick a theme for the whole dashboard; single widgets can still have their own colours.",
  title: "Dashboard colours",
});
