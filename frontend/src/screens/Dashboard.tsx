// The dashboard: the game library and one trainer's cheat cards, driving the game's memory.
import { useEffect, useRef, useState } from "react";
import { BuiltInCatalogue } from "../data/builtInCatalogue";
import { SoundEngine } from "../sound/soundEngine";
import type { CheatItem, ProcessInfo, TrainerManifest } from "../types/records";
import { EmptyPanel } from "./dashboard/EmptyPanel";
import { LibraryColumn } from "./dashboard/LibraryColumn";
import { ToastBanner } from "./dashboard/ToastBanner";
import { TrainerPanel } from "./dashboard/TrainerPanel";
import { switchCheatOff, switchCheatOn, writeCounterValue } from "./dashboard/cheatActions";
import { cheatsOf } from "./dashboard/cheatView";
import { matchProcess } from "./dashboard/matchProcess";
import { RESTORED_ALL_TEXT, success, toastTexts, warn } from "./dashboard/toast";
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
}: Props) {
  const [shown, setShown] = useState<Shown>(() => showing(selectedTrainer ?? trainers[0] ?? null));
  const [followedSelection, setFollowedSelection] = useState(selectedTrainer);
  const [search, setSearch] = useState("");
  const { toast, showToast, hideToast } = useToast();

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

  const onSwitch = async (cheatId: string) => {
    if (!trainer) return;
    const cheat = cheatsOf(trainer).find((candidate) => candidate.id === cheatId);
    if (!cheat) return;
    const turnOn = !cheat.is_enabled;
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
    changeCheat(trainer.id, cheatId, { is_enabled: turnOn });
    if (turnOn) {
      SoundEngine.playSwitch(true);
      const outcome = await switchCheatOn(trainer.id, cheat, target);
      if (!outcome.active) changeCheat(trainer.id, cheatId, { is_enabled: false });
      showToast(outcome.toast);
    } else {
      SoundEngine.playSwitch(false);
      showToast(await switchCheatOff(trainer.id, cheat));
    }
  };

  const onGaugeChange = (cheatId: string, value: number) => {
    if (trainer) changeCheat(trainer.id, cheatId, { value });
  };

  const onCounterChange = async (cheatId: string, value: number) => {
    if (!trainer) return;
    const cheat = cheatsOf(trainer).find((candidate) => candidate.id === cheatId);
    if (!cheat) return;
    changeCheat(trainer.id, cheatId, { value });
    const written = await writeCounterValue(cheat, effectivePid, value);
    if (written) showToast(written);
  };

  const deleteGame = onDeleteGame
    ? (doomed: TrainerManifest, text: (title: string) => string) => {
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
