// Class lists that the wizard's step panels share.

export const PANEL = "brass-plate relative flex flex-col gap-5 rounded-xl p-6";
export const PANEL_HEADING = "font-display text-xl font-bold text-steampunk-brassLight";
export const BOX = "rounded-lg border border-steampunk-border bg-steampunk-darkest/70 p-4";
export const BOX_LABEL =
  "mb-2 block font-display text-xs font-bold tracking-widest text-steampunk-brass uppercase";
export const NUMBER_FIELD =
  "min-w-0 flex-1 rounded-md border border-steampunk-border bg-steampunk-darkest px-3 py-2.5 font-mono text-lg text-steampunk-amber outline-none transition-colors placeholder:text-steampunk-textMuted/50 focus:border-steampunk-brass [&::-webkit-inner-spin-button]:appearance-none [&::-webkit-outer-spin-button]:appearance-none";
