// The top component: shared state, the stored library, the process poll and the active screen.
import { useCallback, useEffect, useRef, useState } from "react";
import { CommandApi } from "../api/commandApi";
import { useProcessPoll } from "../hooks/useProcessPoll";
import { findAutoAttach } from "../lib/autoAttach";
import {
  addForgedCheat,
  defaultSelectedTrainer,
  deleteTrainer,
  installTrainer,
  resetTrainer,
} from "../lib/library";
import { builtInLibrary, loadLibrary, pageStorage, saveLibrary } from "../lib/libraryStorage";
import { CloudBrowser } from "../screens/CloudBrowser";
import { Dashboard } from "../screens/Dashboard";
import { ForgeWizard } from "../screens/ForgeWizard";
import { Workshop } from "../screens/Workshop";
import { SoundEngine } from "../sound/soundEngine";
import type { CheatItem, ProcessInfo, TrainerManifest } from "../types/records";
import type { TabId } from "../types/tabs";
import { HeaderBar } from "./HeaderBar";

export function AppRoot() {
  const [activeTab, setActiveTabState] = useState<TabId>("dashboard");
  const [wizardTarget, setWizardTarget] = useState<string | undefined>(undefined);
  const [processes, setProcesses] = useState<ProcessInfo[]>([]);
  const [selectedPid, setSelectedPid] = useState<number | null>(null);
  const [trainers, setTrainers] = useState<TrainerManifest[]>(() => loadLibrary(pageStorage()));
  const [selectedTrainer, setSelectedTrainer] = useState<TrainerManifest | null>(defaultSelectedTrainer);
  const [isMuted, setIsMuted] = useState(() => SoundEngine.getIsMuted());

  // The poll reads the selection and library as they are when its answer arrives.
  const selectedPidNow = useRef(selectedPid);
  const trainersNow = useRef(trainers);
  useEffect(() => {
    selectedPidNow.current = selectedPid;
    trainersNow.current = trainers;
  });

  useEffect(() => {
    saveLibrary(pageStorage(), trainers);
  }, [trainers]);

  const refreshProcesses = useCallback(() => {
    CommandApi.listProcesses().then(
      (answer) => {
        // A failed or malformed answer keeps the previous list and selection.
        if (!Array.isArray(answer)) return;
        setProcesses(answer);
        if (selectedPidNow.current !== null || answer.length === 0) return;
        const attachment = findAutoAttach(trainersNow.current, answer);
        if (!attachment) return;
        selectedPidNow.current = attachment.pid;
        setSelectedPid(attachment.pid);
        setSelectedTrainer(attachment.trainer);
      },
      () => undefined,
    );
  }, []);

  useProcessPoll(refreshProcesses, trainers);

  const setActiveTab = (id: TabId) => {
    setWizardTarget(undefined);
    setActiveTabState(id);
  };

  const onSelectPid = (pid: number | null) => {
    selectedPidNow.current = pid;
    setSelectedPid(pid);
  };

  const onToggleMute = () => setIsMuted(SoundEngine.toggleMute());

  const onResetGame = (id: string) => {
    const change = resetTrainer(trainers, id);
    if (!change) return;
    setTrainers(change.trainers);
    setSelectedTrainer(change.selected);
    SoundEngine.playAetherChime();
  };

  const onResetAllGames = () => {
    const library = builtInLibrary();
    setTrainers(library);
    setSelectedTrainer(defaultSelectedTrainer());
    saveLibrary(pageStorage(), library);
    SoundEngine.playAetherChime();
  };

  const onDeleteGame = (id: string) => {
    const remaining = deleteTrainer(trainers, id);
    setTrainers(remaining);
    if (selectedTrainer?.id === id) setSelectedTrainer(remaining[0] ?? null);
    SoundEngine.playDialTick();
  };

  const onCheatCreated = (cheat: CheatItem, gameTitle: string) => {
    const change = addForgedCheat(trainers, cheat, gameTitle, Date.now());
    setTrainers(change.trainers);
    setSelectedTrainer(change.selected);
    setActiveTab("dashboard");
  };

  const onInstallTrainer = (record: TrainerManifest) => {
    setTrainers(installTrainer(trainers, record));
    setSelectedTrainer(record);
    setActiveTab("dashboard");
  };

  const onOpenWizardForGame = (title: string) => {
    setActiveTabState("wizard");
    setWizardTarget(title);
  };

  return (
    <div className="flex h-screen flex-col overflow-hidden bg-steampunk-darkest font-sans text-steampunk-parchment select-none">
      <HeaderBar
        activeTab={activeTab}
        setActiveTab={setActiveTab}
        processes={processes}
        selectedPid={selectedPid}
        onSelectPid={onSelectPid}
        isMuted={isMuted}
        onToggleMute={onToggleMute}
        onRefreshProcesses={refreshProcesses}
        onResetAllGames={onResetAllGames}
      />
      <main className="relative min-h-0 flex-1 overflow-hidden">
        {activeTab === "dashboard" ? (
          <Dashboard
            trainers={trainers}
            selectedTrainer={selectedTrainer}
            onSelectTrainer={setSelectedTrainer}
            selectedPid={selectedPid}
            onSelectPid={onSelectPid}
            processes={processes}
            onOpenWizardForGame={onOpenWizardForGame}
            onOpenCloud={() => setActiveTab("cloud")}
            onResetGame={onResetGame}
            onResetAllGames={onResetAllGames}
            onDeleteGame={onDeleteGame}
          />
        ) : null}
        {activeTab === "wizard" ? (
          <ForgeWizard
            key={wizardTarget ?? ""}
            processes={processes}
            selectedPid={selectedPid}
            onSelectPid={onSelectPid}
            onCheatCreated={onCheatCreated}
            trainers={trainers}
            targetGame={wizardTarget}
          />
        ) : null}
        {activeTab === "workshop" ? (
          <Workshop processes={processes} selectedPid={selectedPid} onImportTrainer={onInstallTrainer} />
        ) : null}
        {activeTab === "cloud" ? (
          <CloudBrowser onInstallTrainer={onInstallTrainer} localTrainers={trainers} />
        ) : null}
      </main>
    </div>
  );
}
