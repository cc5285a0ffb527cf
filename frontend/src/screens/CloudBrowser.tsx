// The catalogue browser: the service's trainers, searched, paged and installed.
import { useCallback, useEffect, useRef, useState } from "react";
import { CLOUD_BASE_URL } from "../api/cloudBaseUrl";
import { CommandApi } from "../api/commandApi";
import { Icon } from "../components/Icon";
import { SearchBox } from "../components/SearchBox";
import {
  CATALOGUE_PAGE_SIZE,
  catalogueHost,
  entryCheats,
  filterEntries,
  indexEntries,
  isInstallableTrainer,
  pageCount,
  pageEntries,
  type CatalogueEntry,
} from "../lib/catalogueBrowse";
import { SoundEngine } from "../sound/soundEngine";
import type { TrainerManifest } from "../types/records";
import { CatalogueCard, type InstallState } from "./cloud/CatalogueCard";

export interface Props {
  onInstallTrainer: (trainer: TrainerManifest) => void;
  localTrainers: TrainerManifest[];
}

const POPULAR_TITLES = [
  "Elden Ring",
  "Cyberpunk",
  "Rimworld",
  "Far Cry",
  "Assassin",
  "Resident Evil",
  "Dark Souls",
  "Skyrim",
  "Witcher",
  "Fallout",
  "Doom",
] as const;

const SEARCH_PLACEHOLDER =
  "Search across 2,961 games by title (e.g. Elden Ring, Resident Evil, Assassin's Creed)...";

const CATALOGUE_HOST = catalogueHost(CLOUD_BASE_URL);

function entryId(entry: CatalogueEntry): string {
  return typeof entry.id === "string" ? entry.id : "";
}

export function CloudBrowser({ onInstallTrainer, localTrainers }: Props) {
  const [entries, setEntries] = useState<CatalogueEntry[]>([]);
  const [searchText, setSearchText] = useState("");
  // The first load starts as the screen is shown.
  const [loading, setLoading] = useState(true);
  const [page, setPage] = useState(1);
  const [installedIds, setInstalledIds] = useState<ReadonlySet<string>>(() => new Set());
  const [downloadingId, setDownloadingId] = useState<string | null>(null);
  // Why the last index came from the built-in list, or null when the catalogue answered.
  const [unreachable, setUnreachable] = useState<string | null>(null);

  // Answers that arrive after the tab was left are dropped, installs included.
  const shown = useRef(false);

  /** Plays the tick and asks for the index; the caller has set loading on. */
  const fetchIndex = useCallback(() => {
    SoundEngine.playDialTick();
    let fallbackReason: string | null = null;
    CommandApi.fetchCloudIndex((error) => (fallbackReason = error))
      .then(
        (answer) => {
          if (!shown.current) return;
          setEntries(indexEntries(answer));
          setUnreachable(fallbackReason);
        },
        // A load that fails keeps the entries already shown.
        () => undefined,
      )
      .finally(() => {
        if (shown.current) setLoading(false);
      });
  }, []);

  useEffect(() => {
    shown.current = true;
    fetchIndex();
    return () => {
      shown.current = false;
    };
  }, [fetchIndex]);

  const refresh = () => {
    setLoading(true);
    fetchIndex();
  };

  const install = async (entry: CatalogueEntry) => {
    SoundEngine.playDialTick();
    const id = entryId(entry);
    setDownloadingId(id);
    let trainer: TrainerManifest | null = entryCheats(entry).length > 0 ? (entry as TrainerManifest) : null;
    if (!trainer) {
      try {
        const answer = await CommandApi.fetchCloudTrainer(id);
        if (isInstallableTrainer(answer)) trainer = answer;
      } catch {
        // A download that cannot be had installs the entry itself below.
      }
      if (!shown.current) return;
    }
    if (trainer) {
      SoundEngine.playAetherChime();
      onInstallTrainer(trainer);
    } else {
      // The summary goes in as it is; the library reads a missing cheats list as no cheats.
      onInstallTrainer(entry as unknown as TrainerManifest);
    }
    setInstalledIds((ids) => new Set(ids).add(id));
    setDownloadingId(null);
  };

  const changeSearch = (text: string) => {
    setSearchText(text);
    setPage(1);
  };

  const passing = filterEntries(entries, searchText);
  const pages = pageCount(passing.length);
  // A refresh may shorten the list below the page shown; show its last page then.
  const shownPage = Math.min(page, pages);
  const cards = pageEntries(passing, shownPage);

  const turnPage = (step: number) => {
    SoundEngine.playDialTick();
    setPage(shownPage + step);
  };

  const installState = (entry: CatalogueEntry): InstallState => {
    const id = entryId(entry);
    if (downloadingId !== null && downloadingId === id) return "downloading";
    if (installedIds.has(id) || localTrainers.some((trainer) => trainer.id === id)) return "installed";
    return "available";
  };

  return (
    <section className="h-full overflow-y-auto">
      <div className="mx-auto flex max-w-7xl flex-col gap-5 p-6">
        <header className="brass-plate relative flex flex-wrap items-center justify-between gap-4 rounded-lg px-6 py-5">
          <div className="min-w-0">
            <div className="flex items-center gap-2 font-mono text-xs font-semibold tracking-widest text-steampunk-aether uppercase">
              <Icon name="globe" size={16} className="animate-pulse text-steampunk-aether" />
              <span className="truncate">Central Aether Network • {CATALOGUE_HOST}</span>
            </div>
            <h2 className="mt-1 font-display text-3xl font-extrabold text-steampunk-brassLight">
              Aether Cloud Repository
            </h2>
            <p className="mt-1 text-sm text-steampunk-textMuted">
              <span className="font-bold text-steampunk-gold">{entries.length.toLocaleString()} games</span>
              {" available with instant 1-click download to your local library."}
            </p>
          </div>
          <button
            type="button"
            disabled={loading}
            onClick={refresh}
            className="flex shrink-0 items-center gap-2 rounded-md border border-steampunk-brassDark bg-steampunk-darkest px-4 py-2 font-display text-sm font-bold text-steampunk-parchment transition-colors hover:border-steampunk-brass hover:text-steampunk-brassLight disabled:cursor-wait disabled:opacity-70"
          >
            <Icon
              name="refresh-cw"
              size={16}
              className={loading ? "animate-spin text-steampunk-amber" : "text-steampunk-brass"}
            />
            Refresh Database
          </button>
        </header>

        <div className="flex flex-col gap-3">
          <SearchBox
            value={searchText}
            onChange={changeSearch}
            label="Search trainers"
            placeholder={SEARCH_PLACEHOLDER}
            size="large"
            autoFocus
          />

          <div className="flex items-center gap-2">
            <span className="flex shrink-0 items-center gap-1 font-mono text-[11px] font-bold tracking-wider text-steampunk-textMuted uppercase">
              <Icon name="flame" size={14} className="text-steampunk-copperLight" /> Popular:
            </span>
            <div className="flex min-w-0 gap-2 overflow-x-auto pb-1">
              {POPULAR_TITLES.map((title) => (
                <button
                  key={title}
                  type="button"
                  onClick={() => {
                    SoundEngine.playDialTick();
                    changeSearch(title);
                  }}
                  className="shrink-0 rounded-full border border-steampunk-border bg-steampunk-panel px-3 py-1 text-xs whitespace-nowrap text-steampunk-parchment/85 transition-colors hover:border-steampunk-brass hover:text-steampunk-brassLight"
                >
                  {title}
                </button>
              ))}
            </div>
          </div>
        </div>

        {unreachable !== null ? (
          <p role="note" className="text-sm text-steampunk-amber">
            {`Catalogue unreachable: ${unreachable}. Showing the built-in trainers.`}
          </p>
        ) : null}

        <div className="flex items-center justify-between gap-3 border-b border-steampunk-border pb-2">
          <p data-part="status" className="text-sm text-steampunk-textMuted">
            Showing <span className="font-bold text-steampunk-amber">{passing.length}</span> matching games
            {passing.length > CATALOGUE_PAGE_SIZE ? ` (Page ${shownPage} of ${pages})` : null}
          </p>
          {pages > 1 ? (
            <div className="flex items-center gap-2 font-mono text-xs text-steampunk-parchment">
              <button
                type="button"
                aria-label="Previous page"
                disabled={shownPage === 1}
                onClick={() => turnPage(-1)}
                className={PAGE_ICON_BUTTON}
              >
                <Icon name="chevron-left" size={14} />
              </button>
              <span>
                {shownPage} / {pages}
              </span>
              <button
                type="button"
                aria-label="Next page"
                disabled={shownPage === pages}
                onClick={() => turnPage(1)}
                className={PAGE_ICON_BUTTON}
              >
                <Icon name="chevron-right" size={14} />
              </button>
            </div>
          ) : null}
        </div>

        <div className="grid grid-cols-1 gap-4 sm:grid-cols-2 lg:grid-cols-3 xl:grid-cols-4">
          {cards.map((entry, index) => (
            <CatalogueCard
              key={`${entryId(entry)}#${index}`}
              entry={entry}
              installState={installState(entry)}
              onInstall={() => void install(entry)}
            />
          ))}
        </div>

        {pages > 1 ? (
          <nav aria-label="Pages" className="flex items-center justify-center gap-4 pt-2 pb-4">
            <button
              type="button"
              disabled={shownPage === 1}
              onClick={() => turnPage(-1)}
              className={PAGE_TEXT_BUTTON}
            >
              <Icon name="chevron-left" size={16} />
              Previous
            </button>
            <span className="font-mono text-sm text-steampunk-textMuted">
              Page <span className="font-bold text-steampunk-amber">{shownPage}</span> of {pages}
            </span>
            <button
              type="button"
              disabled={shownPage === pages}
              onClick={() => turnPage(1)}
              className={PAGE_TEXT_BUTTON}
            >
              Next
              <Icon name="chevron-right" size={16} />
            </button>
          </nav>
        ) : null}
      </div>
    </section>
  );
}

const PAGE_ICON_BUTTON =
  "flex h-7 w-7 items-center justify-center rounded border border-steampunk-brassDark bg-steampunk-darkest text-steampunk-brass transition-colors hover:border-steampunk-brass disabled:cursor-not-allowed disabled:opacity-40";

const PAGE_TEXT_BUTTON =
  "flex items-center gap-1.5 rounded-md border border-steampunk-brassDark bg-steampunk-darkest px-4 py-2 font-display text-sm font-bold text-steampunk-parchment transition-colors hover:border-steampunk-brass hover:text-steampunk-brassLight disabled:cursor-not-allowed disabled:opacity-40";
