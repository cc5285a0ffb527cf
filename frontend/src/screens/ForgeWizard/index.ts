// The forge wizard screen as the root imports it.
export { ForgeWizard, type Props } from "./ForgeWizard";
