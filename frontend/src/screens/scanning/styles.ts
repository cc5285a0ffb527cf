// The scan buttons' looks, shared by the workshop's scanner and the forge wizard's steps.

export const GRADIENT_BUTTON =
  "flex items-center justify-center gap-2 rounded-md bg-linear-to-r from-steampunk-copper to-steampunk-brass px-5 py-2.5 font-display text-sm font-bold tracking-wider text-steampunk-darkest uppercase shadow-md transition hover:brightness-110 disabled:cursor-not-allowed disabled:opacity-50 disabled:hover:brightness-100";
export const OUTLINE_BUTTON =
  "flex items-center justify-center gap-2 rounded-md border-2 border-steampunk-brass px-5 py-2 font-display text-sm font-bold tracking-wider text-steampunk-brass uppercase transition-colors hover:bg-steampunk-brass/10 disabled:cursor-not-allowed disabled:opacity-40 disabled:hover:bg-transparent";
