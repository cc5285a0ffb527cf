// The pressure bar that the scanning screens show while a scan runs.

interface Props {
  /** Percentage; the fill is held between 2 and 100 % of the track. */
  progress: number;
  label?: string;
  isScanning?: boolean;
}

export function ScanPressureBar({ progress, label = "Aetheric Pressure", isScanning = false }: Props) {
  const width = Math.min(100, Math.max(2, progress));
  return (
    <div className="space-y-1.5" role="progressbar" aria-label={label} aria-valuenow={Math.round(progress)}>
      <div className="flex items-center justify-between font-mono text-xs">
        <span className="font-display font-bold tracking-widest text-steampunk-brassLight uppercase">
          {label}
        </span>
        <span className="text-steampunk-amber">
          {`${Math.round(progress)}% `}
          {isScanning ? <span className="animate-pulse text-steampunk-gold">⚡ Scanning</span> : null}
        </span>
      </div>
      <div className="relative h-5 overflow-hidden rounded-full border border-steampunk-brassDark bg-steampunk-darkest shadow-inner">
        <div className="pointer-events-none absolute inset-x-2 top-0.5 z-10 h-px rounded-full bg-white/20" />
        <div
          data-part="fill"
          style={{ width: `${width}%` }}
          className={`relative flex h-full items-center justify-end gap-1 rounded-full pr-2 transition-[width] duration-300 ${
            isScanning
              ? "bg-linear-to-r from-steampunk-copper via-steampunk-amber to-steampunk-nixie"
              : "bg-linear-to-r from-steampunk-brassDark via-steampunk-brass to-steampunk-gold"
          }`}
        >
          {isScanning
            ? [0, 1, 2].map((dot) => (
                <span key={dot} className="animate-steam h-1.5 w-1.5 rounded-full bg-white" />
              ))
            : null}
        </div>
      </div>
    </div>
  );
}
