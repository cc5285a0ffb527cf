// The workshop screen as the root imports it.
export { Workshop, type Props } from "./Workshop";
