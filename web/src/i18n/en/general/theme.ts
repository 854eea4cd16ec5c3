// Dashboard themes.
import type { Table } from "../../table";

export default (): Table => ({
  "theme.button": "Colours",
  "theme.clearCustom": "Also remove the colours set on single widgets ({n}) so the theme shows everywhere",
  "theme.frame": "Coloured frame",
  "theme.frame.accent": "Accent colour",
  "theme.frame.category": "By category",
  "theme.frame.categoryHelp": "Each widget's frame takes the colour of its channel's category.",
  "theme.frame.color": "Frame colour",
  "theme.frame.help": "Every widget gets a frame in the colour you choose.",
  "theme.frame.off": "No frame",
  "theme.frame.width": "Thickness",
  "theme.help": "Pick a theme for the whole dashboard; single widgets can still have their own colours.",
  "theme.title": "Dashboard colours",
});
