// The top component: shared state, the stored library, the process poll and the active screen.
import { useEffect, useState } from "react";
import { CommandApi } from "../api/commandApi";
import { BuiltInCatalogue } from "../data/builtInCatalogue";
import { Dashboard } from "../screens/Dashboard";
import type { ProcessInfo } from "../types/records";

export function AppRoot() {
  const [processes, setProcesses] = useState<ProcessInfo[]>([]);
  useEffect(() => {
    CommandApi.listProcesses().then(
      (list) => setProcesses(list),
      () => undefined,
    );
  }, []);
  return (
    <div className="flex h-screen flex-col bg-steampunk-darkest font-sans text-steampunk-parchment">
      <Dashboard
        trainers={BuiltInCatalogue}
        selectedTrainer={null}
        onSelectTrainer={() => undefined}
        selectedPid={null}
        onSelectPid={() => undefined}
        processes={processes}
        onOpenWizardForGame={() => undefined}
        onOpenCloud={() => undefined}
      />
    </div>
  );
}
