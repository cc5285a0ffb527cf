// One trainer of the catalogue: title, cheat badge, executable, author and the install button.
import { CardRivets } from "../../components/CardRivets";
import { Icon } from "../../components/Icon";
import {
  badgeCount,
  entryAuthor,
  entryExecutable,
  entryTitle,
  type CatalogueEntry,
} from "../../lib/catalogueBrowse";

export type InstallState = "downloading" | "installed" | "available";

interface Props {
  entry: CatalogueEntry;
  installState: InstallState;
  onInstall: () => void;
}

const BUTTON_LOOKS: Record<InstallState, string> = {
  downloading: "cursor-wait border-steampunk-brassDark bg-steampunk-darkest text-steampunk-textMuted",
  installed: "border-steampunk-aether bg-transparent text-steampunk-aether hover:bg-steampunk-aether/10",
  available:
    "border-steampunk-brassDark bg-linear-to-b from-steampunk-brassLight via-steampunk-brass to-steampunk-brassDark text-steampunk-darkest hover:brightness-110",
};

export function CatalogueCard({ entry, installState, onInstall }: Props) {
  const title = entryTitle(entry);
  const executable = entryExecutable(entry);
  const author = entryAuthor(entry);
  return (
    <article
      aria-label={title}
      className="brass-plate group relative flex flex-col gap-3 rounded-lg p-4 transition-colors hover:border-steampunk-brassDark"
    >
      <CardRivets />
      <div className="flex items-start justify-between gap-2 pt-1">
        <h3
          title={title}
          className="min-w-0 flex-1 truncate font-display text-lg leading-tight font-bold text-steampunk-parchment transition-colors group-hover:text-steampunk-brassLight"
        >
          {title}
        </h3>
        <span className="shrink-0 rounded border border-steampunk-amber/40 bg-steampunk-darkest px-1.5 py-0.5 font-mono text-[11px] font-bold whitespace-nowrap text-steampunk-amber">
          {badgeCount(entry)} Cheats
        </span>
      </div>
      <div
        title={executable}
        className="truncate rounded border border-steampunk-border bg-steampunk-darkest/70 px-2 py-1 font-mono text-xs text-steampunk-textMuted"
      >
        {executable}
      </div>
      <div className="flex min-w-0 items-center gap-1.5 text-xs text-steampunk-parchment/80">
        <Icon name="shield-check" size={14} className="shrink-0 text-steampunk-aether" />
        <span className="truncate">{author !== "" ? author : "Community"}</span>
      </div>
      <div className="mt-auto flex items-center justify-between gap-2 border-t border-steampunk-border pt-3">
        <span className="font-mono text-[11px] font-semibold text-steampunk-aether">100% Free</span>
        <button
          type="button"
          disabled={installState === "downloading"}
          onClick={onInstall}
          className={`flex items-center gap-1.5 rounded-md border px-3 py-1.5 font-display text-sm font-bold transition-all ${BUTTON_LOOKS[installState]}`}
        >
          {installState === "downloading" ? "Downloading..." : null}
          {installState === "installed" ? (
            <>
              <Icon name="circle-check" size={14} />
              Installed
            </>
          ) : null}
          {installState === "available" ? (
            <>
              <Icon name="download" size={14} />
              Get Trainer
            </>
          ) : null}
        </button>
      </div>
    </article>
  );
}
