// The settings page's body until its own issue builds it: for now only the update panel.
import { UpdatePanel } from "../app/update_panel";
import { Placeholder } from "./placeholder";

export default function SettingsPage() {
  return (
    <>
      <Placeholder page="settings" />
      <UpdatePanel inBanner={false} />
    </>
  );
}
