// The editor page's module, loaded the first time the page opens.
import { EditorPage } from "./editor_page";

export default EditorPage;
