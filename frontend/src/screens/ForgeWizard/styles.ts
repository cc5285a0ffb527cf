// Class lists that the wizard's step panels share.

export const PANEL = "brass-plate relative flex flex-col gap-5 rounded-xl p-6";
export const PANEL_HEADING = "font-display text-xl font-bold text-steampunk-brassLight";
export const BOX = "rounded-lg border border-steampunk-border bg-steampunk-darkest/70 p-4";
export const BOX_LABEL =
  "mb-2 block font-display text-xs font-bold tracking-widest text-steampunk-brass uppercase";
export const NUMBER_FIELD =
  "min-w-0 flex-1 rounded-md border border-steampunk-border bg-steampunk-darkest px-3 py-2.5 font-mono text-lg text-steampunk-amber outline-none transition-colors placeholder:text-steampunk-textMuted/50 focus:border-steampunk-brass [&::-webkit-inner-spin-button]:appearance-none [&::-webkit-outer-spin-button]:appearance-none";
export const GRADIENT_BUTTON =
  "flex items-center justify-center gap-2 rounded-md bg-linear-to-r from-steampunk-copper to-steampunk-brass px-5 py-2.5 font-display text-sm font-bold tracking-wider text-steampunk-darkest uppercase shadow-md transition hover:brightness-110 disabled:cursor-not-allowed disabled:opacity-50 disabled:hover:brightness-100";
export const OUTLINE_BUTTON =
  "flex items-center justify-center gap-2 rounded-md border-2 border-steampunk-brass px-5 py-2 font-display text-sm font-bold tracking-wider text-steampunk-brass uppercase transition-colors hover:bg-steampunk-brass/10 disabled:cursor-not-allowed disabled:opacity-40 disabled:hover:bg-transparent";
