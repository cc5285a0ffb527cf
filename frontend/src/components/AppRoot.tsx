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
import { lossQuestions, mayLose, reinstallLoss, resetLoss } from "../lib/libraryLoss";
import { libraryNotices } from "../lib/libraryNotices";
import {
  builtInLibrary,
  pageStorage,
  readLibrary,
  saveLibrary,
  storeMarker,
  type LoadProblem,
  type SaveProblem,
} from "../lib/libraryStorage";
import { CloudBrowser } from "../screens/CloudBrowser";
import { Dashboard } from "../screens/Dashboard";
import { ForgeWizard } from "../screens/ForgeWizard";
import { Workshop } from "../screens/Workshop";
import { useToast } from "../screens/dashboard/useToast";
import { SoundEngine } from "../sound/soundEngine";
import type { CheatItem, ProcessInfo, TrainerManifest } from "../types/records";
import type { TabId } from "../types/tabs";
import { HeaderBar } from "./HeaderBar";
import { RootNotice, type Notice } from "./RootNotice";
import { ScreenErrorBoundary } from "./ScreenErrorBoundary";

function loadNotice(problem: LoadProblem): Notice {
  if (problem.kind === "unreadable") {
    return { type: "error", text: problem.setAside ? libraryNotices.setAside : libraryNotices.notSetAside };
  }
  const { count } = problem;
  const text = problem.setAside ? libraryNotices.dropped(count) : libraryNotices.droppedNotSetAside(count);
  return { type: "error", text };
}

function saveNotice(problem: SaveProblem): Notice {
  const text =
    problem.kind === "refused"
      ? libraryNotices.notSaved(problem.error)
      : libraryNotices.trainersNotSaved(problem.titles, problem.error);
  return { type: "error", text };
}

export function AppRoot() {
  const [activeTab, setActiveTabState] = useState<TabId>("dashboard");
  const [wizardTarget, setWizardTarget] = useState<string | undefined>(undefined);
  const [processes, setProcesses] = useState<ProcessInfo[]>([]);
  const [selectedPid, setSelectedPid] = useState<number | null>(null);
  const [loaded] = useState(() => readLibrary(pageStorage()));
  const [trainers, setTrainers] = useState<TrainerManifest[]>(loaded.trainers);
  const [selectedTrainer, setSelectedTrainer] = useState<TrainerManifest | null>(defaultSelectedTrainer);
  const [isMuted, setIsMuted] = useState(() => SoundEngine.getIsMuted());
  const [recoveries, setRecoveries] = useState(0);
  // Set when the dashboard comes back after a screen failed to draw: it then shows no trainer.
  const [afterFailure, setAfterFailure] = useState(false);
  const { toast: notice, showToast: showNotice, hideToast: hideNotice } = useToast<Notice>();

  // The poll reads the selection, list and library as they are when its answer arrives; library
  // changes read the library as it is when they land, however long ago their work started.
  const selectedPidNow = useRef(selectedPid);
  const processesNow = useRef(processes);
  const trainersNow = useRef(trainers);
  useEffect(() => {
    selectedPidNow.current = selectedPid;
    processesNow.current = processes;
    trainersNow.current = trainers;
  });

  /** Applies `change` to the current library and answers the new one. */
  const changeLibrary = (change: (current: TrainerManifest[]) => TrainerManifest[]) => {
    const next = change(trainersNow.current);
    trainersNow.current = next;
    setTrainers(next);
    return next;
  };

  // One message per run of failed saves: the next save that works ends the run.
  const saveFailing = useRef(false);
  const persist = useCallback(
    (library: TrainerManifest[]) => {
      const problem = saveLibrary(pageStorage(), library);
      if (problem === null) {
        saveFailing.current = false;
      } else if (!saveFailing.current) {
        saveFailing.current = true;
        showNotice(saveNotice(problem));
      }
    },
    [showNotice],
  );

  // A stored library that could be neither read whole nor set aside stays as it is until the
  // player changes the library, so that it is never replaced unseen.
  const keepStored = useRef(loaded.problem !== null && !loaded.problem.setAside);
  useEffect(() => {
    if (keepStored.current && trainers === loaded.trainers) return;
    persist(trainers);
    if (keepStored.current) storeMarker(pageStorage());
    keepStored.current = false;
  }, [loaded, persist, trainers]);

  useEffect(() => {
    if (loaded.problem) showNotice(loadNotice(loaded.problem));
  }, [loaded, showNotice]);

  const refreshProcesses = useCallback(() => {
    CommandApi.listProcesses().then(
      (answer) => {
        // A failed or malformed answer keeps the previous list and selection.
        if (!Array.isArray(answer)) return;
        const gone = selectedPidNow.current;
        if (gone !== null && !answer.some((process) => process.pid === gone)) {
          const name = processesNow.current.find((process) => process.pid === gone)?.name ?? `PID ${gone}`;
          selectedPidNow.current = null;
          setSelectedPid(null);
          showNotice({ type: "warn", text: libraryNotices.exited(name) });
        }
        processesNow.current = answer;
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
  }, [showNotice]);

  useProcessPoll(refreshProcesses, trainers);

  const setActiveTab = (id: TabId) => {
    setWizardTarget(undefined);
    setAfterFailure(false);
    setActiveTabState(id);
  };

  const onSelectPid = (pid: number | null) => {
    selectedPidNow.current = pid;
    setSelectedPid(pid);
  };

  const onToggleMute = () => setIsMuted(SoundEngine.toggleMute());

  const onResetGame = (id: string) => {
    const change = resetTrainer(trainersNow.current, id);
    if (!change) return;
    changeLibrary(() => change.trainers);
    setSelectedTrainer(change.selected);
    SoundEngine.playAetherChime();
  };

  const onResetAllGames = () => {
    const library = changeLibrary(() => builtInLibrary());
    setSelectedTrainer(defaultSelectedTrainer());
    persist(library);
    SoundEngine.playAetherChime();
  };

  // The header's reset asks first when the player's own trainers or cheats would go with it.
  const onResetAllGamesAsked = () => {
    if (mayLose(resetLoss(trainersNow.current), lossQuestions.resetAll)) onResetAllGames();
  };

  const onDeleteGame = (id: string) => {
    const remaining = changeLibrary((current) => deleteTrainer(current, id));
    if (selectedTrainer?.id === id) setSelectedTrainer(remaining[0] ?? null);
    SoundEngine.playDialTick();
  };

  const onCheatCreated = (cheat: CheatItem, gameTitle: string) => {
    const change = addForgedCheat(trainersNow.current, cheat, gameTitle, Date.now());
    changeLibrary(() => change.trainers);
    setSelectedTrainer(change.selected);
    setActiveTab("dashboard");
  };

  const onInstallTrainer = (record: TrainerManifest) => {
    changeLibrary((current) => installTrainer(current, record));
    setSelectedTrainer(record);
    setActiveTab("dashboard");
  };

  // A catalogue install asks first when it would replace cheats that the player forged.
  const onInstallFromCatalogue = (record: TrainerManifest) => {
    const title = String(record.title ?? record.id);
    const question = (lost: string) => lossQuestions.reinstall(title, lost);
    if (mayLose(reinstallLoss(trainersNow.current, record), question)) onInstallTrainer(record);
  };

  const onBackToDashboard = () => {
    setActiveTab("dashboard");
    setSelectedTrainer(null);
    setAfterFailure(true);
    setRecoveries((count) => count + 1);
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
        onResetAllGames={onResetAllGamesAsked}
      />
      <main className="relative min-h-0 flex-1 overflow-hidden">
        {notice ? <RootNotice notice={notice} onHide={hideNotice} /> : null}
        <ScreenErrorBoundary key={`${activeTab}:${recoveries}`} onBackToDashboard={onBackToDashboard}>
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
              showNoTrainer={afterFailure}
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
            <CloudBrowser onInstallTrainer={onInstallFromCatalogue} localTrainers={trainers} />
          ) : null}
        </ScreenErrorBoundary>
      </main>
    </div>
  );
}
