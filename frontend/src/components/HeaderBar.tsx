// The bar across the top: gears and banner, the four tabs, the process picker, reset and mute.
import { SoundEngine } from "../sound/soundEngine";
import type { ProcessInfo } from "../types/records";
import type { TabId } from "../types/tabs";
import { GearIcon } from "./GearIcon";
import { Icon } from "./Icon";

interface Props {
  activeTab: TabId;
  setActiveTab: (id: TabId) => void;
  processes: ProcessInfo[];
  selectedPid: number | null;
  onSelectPid: (pid: number | null) => void;
  isMuted: boolean;
  onToggleMute: () => void;
  onRefreshProcesses: () => void;
  onResetAllGames?: () => void;
}

const TABS: { id: TabId; label: string; tooltip: string }[] = [
  { id: "dashboard", label: "🕹️ Dashboard", tooltip: "Player Cheats" },
  { id: "wizard", label: "🔮 Alchemist Wizard", tooltip: "3-Step AI Cheat Creator" },
  { id: "workshop", label: "⚙️ Workshop", tooltip: "Memory Scanner & CE Importer" },
  { id: "cloud", label: "☁️ Aether Cloud", tooltip: "Community Hub" },
];

export function HeaderBar({
  activeTab,
  setActiveTab,
  processes,
  selectedPid,
  onSelectPid,
  isMuted,
  onToggleMute,
  onRefreshProcesses,
  onResetAllGames,
}: Props) {
  return (
    <header className="relative z-20 flex shrink-0 flex-wrap items-center gap-x-4 gap-y-2 border-b-2 border-steampunk-brassDark bg-steampunk-dark px-4 py-2.5">
      <div className="absolute inset-x-0 top-0 h-1 bg-linear-to-r from-steampunk-brassDark via-steampunk-gold to-steampunk-brassDark opacity-75" />

      <div className="flex shrink-0 items-center">
        <GearIcon size={38} color="brass" />
        <GearIcon size={26} color="copper" reverse className="relative -top-2 -ml-3" />
      </div>

      <div className="shrink-0 leading-tight">
        <div
          className="bg-linear-to-r from-steampunk-gold via-steampunk-brass to-steampunk-copper bg-clip-text font-display text-2xl font-black tracking-[0.1em] text-transparent"
          style={{ filter: "drop-shadow(0 2px 2px rgba(0, 0, 0, 0.8))" }}
        >
          PISTONVEIL
        </div>
        <div className="font-mono text-[10px] text-steampunk-textMuted uppercase">
          Vextor Engine • 100% Free Forever <span className="text-steampunk-brassDark">•</span>{" "}
          <span className="font-semibold text-steampunk-aether">Active Memory Freezer</span>
        </div>
      </div>

      <nav className="flex shrink-0 gap-1 rounded-lg border border-steampunk-border bg-steampunk-darkest p-1 shadow-inner">
        {TABS.map((tab) => {
          const active = tab.id === activeTab;
          return (
            <button
              key={tab.id}
              type="button"
              title={tab.tooltip}
              aria-pressed={active}
              onClick={() => {
                SoundEngine.playSwitch(true);
                setActiveTab(tab.id);
              }}
              className={`rounded-md px-3 py-1.5 font-display text-sm font-bold whitespace-nowrap transition-colors ${
                active
                  ? "bg-linear-to-b from-steampunk-brassDark to-steampunk-brass text-steampunk-darkest"
                  : "text-steampunk-parchment/75 hover:bg-steampunk-card/60 hover:text-steampunk-brassLight"
              }`}
            >
              {tab.label}
            </button>
          );
        })}
      </nav>

      {/* The basis is the group's smallest usable width (the picker at 150 px and the mute button,
          and from 1280 px the reset button too); where a line cannot give it that much, the group
          moves to a line of its own instead of being clipped or squeezing the picker. */}
      <div className="ml-auto flex min-w-0 grow basis-[190px] items-center justify-end gap-2 xl:basis-[358px]">
        <div className="flex min-w-[150px] items-center gap-2 rounded-md border border-steampunk-brassDark bg-steampunk-darkest px-2 py-1 shadow-inner">
          <Icon
            name="cpu"
            size={14}
            className={
              selectedPid !== null ? "animate-pulse text-steampunk-aether" : "text-steampunk-textMuted"
            }
          />
          <select
            aria-label="Target process"
            value={selectedPid === null ? "" : String(selectedPid)}
            onChange={(event) => {
              const value = event.target.value;
              onSelectPid(value === "" ? null : Number.parseInt(value, 10));
              SoundEngine.playDialTick();
            }}
            className="max-w-[170px] min-w-0 cursor-pointer bg-transparent font-mono text-xs text-steampunk-parchment outline-none"
          >
            <option value="" className="bg-steampunk-darkest">
              -- Select Target Game --
            </option>
            {processes.map((process) => (
              <option key={process.pid} value={String(process.pid)} className="bg-steampunk-darkest">
                {process.name} ({process.memory_mb} MB)
              </option>
            ))}
          </select>
          <button
            type="button"
            title="Refresh process list"
            aria-label="Refresh process list"
            onClick={() => {
              SoundEngine.playDialTick();
              onRefreshProcesses();
            }}
            className="text-steampunk-brass transition-transform duration-300 active:rotate-180"
          >
            <Icon name="refresh-cw" size={12} />
          </button>
        </div>

        {onResetAllGames ? (
          <button
            type="button"
            title="Reset all games to official Vextor dataset"
            onClick={onResetAllGames}
            className="hidden shrink-0 items-center gap-1.5 rounded-md border border-steampunk-brassDark bg-steampunk-darkest px-2 py-1 font-mono text-[11px] text-steampunk-parchment transition-colors hover:border-steampunk-amber xl:flex"
          >
            <Icon name="rotate-ccw" size={12} className="text-steampunk-amber" />
            Sync Vextor Cheats
          </button>
        ) : null}

        <button
          type="button"
          title={isMuted ? "Unmute Mechanical Sound FX" : "Mute Sound FX"}
          aria-label={isMuted ? "Unmute Mechanical Sound FX" : "Mute Sound FX"}
          onClick={onToggleMute}
          className={`flex h-8 w-8 shrink-0 items-center justify-center rounded-md border bg-steampunk-darkest transition-colors ${
            isMuted
              ? "border-steampunk-border text-steampunk-textMuted"
              : "border-steampunk-brass text-steampunk-brass"
          }`}
        >
          <Icon name={isMuted ? "volume-x" : "volume-2"} size={15} />
        </button>
      </div>
    </header>
  );
}
