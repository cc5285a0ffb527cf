// The importer plate: a drop zone that also opens the file chooser, and the last import's message.
import { memo, useRef, useState, type DragEvent } from "react";
import { Icon } from "../../components/Icon";
import { isTableFileName, TABLE_FILE_ENDINGS } from "./scanOptions";

interface Props {
  importMessage: string | null;
  /** A table file picked in the chooser or dropped on the zone. */
  onTableFile: (file: File) => void;
}

/** Drawn again only when its message or handler changes, not with every scan answer. */
export const ImporterPlate = memo(function ImporterPlate({ importMessage, onTableFile }: Props) {
  const chooser = useRef<HTMLInputElement>(null);
  const [dragging, setDragging] = useState(false);

  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    setDragging(false);
    const file = [...event.dataTransfer.files].find((dropped) => isTableFileName(dropped.name));
    if (file) onTableFile(file);
  };

  return (
    <section className="brass-plate relative flex flex-col gap-4 rounded-xl border-steampunk-brassDark p-5">
      <h2 className="flex items-center gap-2 font-display text-lg font-bold tracking-wider text-steampunk-brassLight uppercase">
        <Icon name="file-code" size={20} className="text-steampunk-copperLight" />
        Cheat Engine (.CT) Importer
      </h2>
      <p className="text-xs leading-relaxed text-steampunk-textMuted">
        Drag and drop any existing <span className="font-mono text-steampunk-amber">.CT</span> file here to
        automatically convert Cheat Engine tables into interactive Steampunk toggles!
      </p>
      <button
        type="button"
        data-testid="table-drop-zone"
        onClick={() => chooser.current?.click()}
        onDragOver={(event) => {
          event.preventDefault();
          setDragging(true);
        }}
        onDragLeave={() => setDragging(false)}
        onDrop={onDrop}
        className={`flex flex-1 flex-col items-center justify-center gap-2 rounded-lg border-2 border-dashed px-4 py-6 text-center transition-colors ${
          dragging
            ? "border-steampunk-brass bg-steampunk-card/60"
            : "border-steampunk-brassDark/70 bg-steampunk-darkest/50 hover:border-steampunk-brass hover:bg-steampunk-card/40"
        }`}
      >
        <Icon name="upload" size={28} className="text-steampunk-brass" />
        <span className="font-display text-sm font-bold text-steampunk-parchment">Upload .CT Table File</span>
        <span className="font-mono text-[10px] text-steampunk-textMuted">
          Supports XML &amp; CheatEngineTable
        </span>
      </button>
      <input
        ref={chooser}
        type="file"
        accept={TABLE_FILE_ENDINGS.join(",")}
        aria-label="Cheat Engine table file"
        className="hidden"
        onChange={(event) => {
          const file = event.target.files?.[0];
          if (file) onTableFile(file);
        }}
      />
      {importMessage ? (
        <p className="flex min-w-0 items-center gap-2 text-sm text-steampunk-aether">
          <Icon name="circle-check" size={16} className="shrink-0" />
          <span className="truncate">{importMessage}</span>
        </p>
      ) : null}
    </section>
  );
});
