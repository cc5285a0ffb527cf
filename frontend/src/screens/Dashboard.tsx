// The dashboard: the game library and one trainer's cheat cards, driving the game's memory.
import { useEffect, useRef, useState } from "react";
import { CommandApi } from "../api/commandApi";
import { BuiltInCatalogue } from "../data/builtInCatalogue";
import { builtInTrainer } from "../lib/library";
import { deleteLoss, lossQuestions, mayLose, reinstallLoss, resetLoss } from "../lib/libraryLoss";
import { SoundEngine } from "../sound/soundEngine";
import type { CheatItem, ProcessInfo, TrainerManifest } from "../types/records";
import { EmptyPanel } from "./dashboard/EmptyPanel";
import { LibraryColumn } from "./dashboard/LibraryColumn";
import { ToastBanner } from "./dashboard/ToastBanner";
import { TrainerPanel } from "./dashboard/TrainerPanel";
import {
  hasMemoryLocation,
  switchCheatOff,
  switchCheatOn,
  writeCounterValue,
  type Target,
} from "./dashboard/cheatActions";
import { cheatsOf } from "./dashboard/cheatView";
import { readFreezer, withFrozenState } from "./dashboard/frozenState";
import { matchProcess } from "./dashboard/matchProcess";
import { info, RESTORED_ALL_TEXT, success, toastTexts, warn } from "./dashboard/toast";
import { useToast } from "./dashboard/useToast";

export interface Props {
  trainers: TrainerManifest[];
  selectedTrainer: TrainerManifest | null;
  onSelectTrainer: (trainer: TrainerManifest) => void;
  selectedPid: number | null;
  onSelectPid: (pid: number | null) => void;
  processes: ProcessInfo[];
  onOpenWizardForGame: (title: string) => void;
  onOpenCloud: () => void;
  onResetGame?: (id: string) => void;
  onResetAllGames?: () => void;
  onDeleteGame?: (id: string) => void;
  /** Starts with no trainer shown, whatever is selected (after the screen failed to draw). */
  showNoTrainer?: boolean;
}

/** The shown trainer: the record it was taken from, and the working copy the cards change. */
interface Shown {
  source: TrainerManifest | null;
  copy: TrainerManifest | null;
}

const showing = (trainer: TrainerManifest | null): Shown => ({ source: trainer, copy: trainer });

function withCheat(trainer: TrainerManifest, cheatId: string, change: Partial<CheatItem>): TrainerManifest {
  return {
    ...trainer,
    cheats: cheatsOf(trainer).map((cheat) => (cheat.id === cheatId ? { ...cheat, ...change } : cheat)),
  };
}

/** One cheat of one trainer; ids may hold any character, so the pair is kept apart by JSON. */
const cheatKey = (trainerId: string, cheatId: string) => JSON.stringify([trainerId, cheatId]);

function hasBuiltInRecord(id: string): boolean {
  return BuiltInCatalogue.some((record) => record.id === id);
}

export function Dashboard({
  trainers,
  selectedTrainer,
  onSelectTrainer,
  selectedPid,
  onSelectPid,
  processes,
  onOpenWizardForGame,
  onOpenCloud,
  onResetGame,
  onResetAllGames,
  onDeleteGame,
  showNoTrainer = false,
}: Props) {
  const [shown, setShown] = useState<Shown>(() =>
    showing(showNoTrainer ? null : (selectedTrainer ?? trainers[0] ?? null)),
  );
  const [followedSelection, setFollowedSelection] = useState(selectedTrainer);
  const [search, setSearch] = useState("");
  const { toast, showToast, hideToast } = useToast();
  // Switches whose last change is still being applied; the ref answers at once, the state redraws.
  const busyKeys = useRef(new Set<string>());
  const [busy, setBusy] = useState<ReadonlySet<string>>(() => new Set());
  // Switches pressed since the freezer's list was last asked for: its answer leaves them alone.
  const switchedSinceList = useRef(new Set<string>());

  // A new selection from the root replaces the working copy; so does its clearing, after the
  // shown trainer was deleted from the library.
  if (selectedTrainer !== followedSelection) {
    setFollowedSelection(selectedTrainer);
    setShown(showing(selectedTrainer));
  }

  const trainer = shown.copy;
  const trainerProcess = matchProcess(trainer, processes);
  const effectivePid = selectedPid ?? trainerProcess?.pid ?? null;

  // The auto-hook reads the root's selection as it is when the list or the trainer changes.
  const latest = useRef({ selectedPid, onSelectPid, showToast });
  useEffect(() => {
    latest.current = { selectedPid, onSelectPid, showToast };
  });

  useEffect(() => {
    const process = matchProcess(shown.source, processes);
    if (!process || process.pid === latest.current.selectedPid) return;
    latest.current.selectedPid = process.pid;
    latest.current.onSelectPid(process.pid);
    latest.current.showToast(success(toastTexts.autoHooked(process.name, process.pid)));
  }, [shown.source, processes]);

  // A switch shows what the freezer holds: a value frozen earlier, on this screen before it was left
  // or under another trainer view, shows its switch on; one held for a game that has exited is
  // released and its switch shows off.
  const processesNow = useRef(processes);
  const shownNow = useRef(shown.source);
  useEffect(() => {
    shownNow.current = shown.source;
  });
  const followFreezer = useRef((source: TrainerManifest) => {
    let current = true;
    switchedSinceList.current.clear();
    const listed = processesNow.current;
    CommandApi.listFrozen().then(
      (answer) => {
        const freezer = readFreezer(answer, listed);
        if (!freezer) return;
        for (const id of freezer.orphaned) void CommandApi.unfreezeValue(id).catch(() => undefined);
        if (!current) return;
        const keep = (cheatId: string) => {
          const key = cheatKey(source.id, cheatId);
          return switchedSinceList.current.has(key) || busyKeys.current.has(key);
        };
        setShown((now) => {
          if (now.source !== source || now.copy?.id !== source.id) return now;
          const copy = withFrozenState(now.copy, freezer.held, keep);
          return copy === now.copy ? now : { ...now, copy };
        });
      },
      // Without the list the switches keep the states their records hold.
      () => undefined,
    );
    return () => {
      current = false;
    };
  });

  useEffect(() => {
    if (shown.source) return followFreezer.current(shown.source);
  }, [shown.source]);

  // A game that leaves the process list takes the values held in it along.
  useEffect(() => {
    const before = processesNow.current;
    processesNow.current = processes;
    const listed = new Set(processes.map((process) => process.pid));
    const source = shownNow.current;
    if (source && before.some((process) => !listed.has(process.pid))) return followFreezer.current(source);
  }, [processes]);

  const markBusy = (key: string, isBusy: boolean) => {
    if (isBusy) busyKeys.current.add(key);
    else busyKeys.current.delete(key);
    setBusy(new Set(busyKeys.current));
  };

  const findCheat = (cheatId: string) =>
    trainer ? cheatsOf(trainer).find((candidate) => candidate.id === cheatId) : undefined;

  const changeCheat = (trainerId: string, cheatId: string, change: Partial<CheatItem>) =>
    setShown((current) =>
      current.copy?.id === trainerId
        ? { ...current, copy: withCheat(current.copy, cheatId, change) }
        : current,
    );

  const chooseTrainer = (chosen: TrainerManifest) => {
    SoundEngine.playDialTick();
    setShown(showing(chosen));
    onSelectTrainer(chosen);
  };

  const targetOf = (pid: number): Target => ({
    pid,
    name: processes.find((process) => process.pid === pid)?.name ?? `PID ${pid}`,
  });

  const noLocation = (cheat: CheatItem) => showToast(info(toastTexts.noLocation(cheat.name)));

  const onSwitch = async (cheatId: string) => {
    const cheat = findCheat(cheatId);
    if (!trainer || !cheat) return;
    const key = cheatKey(trainer.id, cheatId);
    // A press while the last change is applied would leave the game and the switch disagreeing.
    if (busyKeys.current.has(key)) return;
    const turnOn = !cheat.is_enabled;
    if (turnOn && !hasMemoryLocation(cheat, "switch")) {
      noLocation(cheat);
      return;
    }
    let target = selectedPid;
    if (target === null) {
      const process = matchProcess(trainer, processes);
      if (process) {
        target = process.pid;
        onSelectPid(target);
      }
    }
    if (target === null) {
      SoundEngine.playValveClank();
      showToast(warn(toastTexts.notRunning(cheat.name, trainer.title)));
      return;
    }
    switchedSinceList.current.add(key);
    markBusy(key, true);
    changeCheat(trainer.id, cheatId, { is_enabled: turnOn });
    try {
      if (turnOn) {
        SoundEngine.playSwitch(true);
        const outcome = await switchCheatOn(trainer.id, cheat, targetOf(target));
        if (!outcome.active) changeCheat(trainer.id, cheatId, { is_enabled: false });
        showToast(outcome.toast);
      } else {
        SoundEngine.playSwitch(false);
        showToast(await switchCheatOff(trainer.id, cheat));
      }
    } finally {
      markBusy(key, false);
    }
  };

  const onGaugeChange = (cheatId: string, value: number) => {
    const cheat = findCheat(cheatId);
    if (!trainer || !cheat) return;
    if (!hasMemoryLocation(cheat, "gauge")) noLocation(cheat);
    else changeCheat(trainer.id, cheatId, { value });
  };

  const onCounterChange = async (cheatId: string, value: number) => {
    const cheat = findCheat(cheatId);
    if (!trainer || !cheat) return;
    if (!hasMemoryLocation(cheat, "counter")) {
      noLocation(cheat);
      return;
    }
    changeCheat(trainer.id, cheatId, { value });
    const written = await writeCounterValue(
      cheat,
      effectivePid === null ? null : targetOf(effectivePid),
      value,
    );
    if (written) showToast(written);
  };

  // The library's buttons ask first when they would take the player's own work with them.
  const deleteGame = onDeleteGame
    ? (doomed: TrainerManifest, text: (title: string) => string) => {
        const question = (lost: string) => lossQuestions.delete(doomed.title, lost);
        if (!mayLose(deleteLoss(trainers, doomed.id), question)) return;
        onDeleteGame(doomed.id);
        showToast(warn(text(doomed.title)));
      }
    : undefined;

  return (
    <section className="relative flex h-full min-h-0">
      <LibraryColumn
        trainers={trainers}
        shownTrainerId={trainer?.id ?? null}
        processes={processes}
        search={search}
        onSearch={setSearch}
        onChoose={chooseTrainer}
        onDelete={deleteGame ? (doomed) => deleteGame(doomed, toastTexts.removed) : undefined}
        onOpenCloud={onOpenCloud}
        onResetAll={
          onResetAllGames
            ? () => {
                if (!mayLose(resetLoss(trainers), lossQuestions.resetAll)) return;
                onResetAllGames();
                showToast(success(RESTORED_ALL_TEXT));
              }
            : undefined
        }
        onForge={() => onOpenWizardForGame(trainer ? trainer.title : "New Game")}
      />
      {trainer ? (
        <TrainerPanel
          trainer={trainer}
          process={trainerProcess}
          onReset={
            onResetGame && hasBuiltInRecord(trainer.id)
              ? () => {
                  const record = builtInTrainer(trainer.id);
                  const question = (lost: string) => lossQuestions.resetOne(trainer.title, lost);
                  if (!record || !mayLose(reinstallLoss(trainers, record), question)) return;
                  onResetGame(trainer.id);
                  showToast(success(toastTexts.restoredOne(trainer.title)));
                }
              : undefined
          }
          onDelete={deleteGame ? () => deleteGame(trainer, toastTexts.deleted) : undefined}
          onForge={() => {
            SoundEngine.playSteamHiss();
            onOpenWizardForGame(trainer.title);
          }}
          onSwitch={(cheatId) => void onSwitch(cheatId)}
          isSwitchBusy={(cheatId) => busy.has(cheatKey(trainer.id, cheatId))}
          onGaugeChange={onGaugeChange}
          onCounterChange={(cheatId, value) => void onCounterChange(cheatId, value)}
        />
      ) : (
        <EmptyPanel />
      )}
      {toast ? <ToastBanner toast={toast} onHide={hideToast} /> : null}
    </section>
  );
}
