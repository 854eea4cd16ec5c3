// The settings page's body until its own issue builds it: the game and language choices and
// the update panel.
import { UpdatePanel } from "../app/update_panel";
import { Placeholder } from "./placeholder";
import { StartChoices } from "./start_choices";

export default function SettingsPage() {
  return (
    <>
      <Placeholder page="settings" />
      <StartChoices />
      <UpdatePanel inBanner={false} />
    </>
  );
}
