// Catches a rendering error of the shown screen and offers the way back instead of a blank window:
// the dashboard with no trainer shown, since the one shown may be what failed to draw.
import { Component, type ErrorInfo, type ReactNode } from "react";
import { errorText } from "../api/invokeCommand";

interface Props {
  children: ReactNode;
  onBackToDashboard: () => void;
}

interface State {
  error: unknown;
  failed: boolean;
}

export class ScreenErrorBoundary extends Component<Props, State> {
  override state: State = { error: null, failed: false };

  static getDerivedStateFromError(error: unknown): State {
    return { error, failed: true };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error("Pistonveil: a screen failed to draw", error, info.componentStack);
  }

  override render() {
    if (!this.state.failed) return this.props.children;
    return (
      <div role="alert" className="flex h-full flex-col items-center justify-center gap-4 p-8 text-center">
        <h2 className="font-display text-xl font-bold text-steampunk-brassLight">
          This screen stopped working.
        </h2>
        <p className="max-w-xl text-sm text-steampunk-parchment">
          Part of it could not be shown. Your game library is kept as it is: go back to it and pick a trainer.
        </p>
        <details className="max-w-2xl text-xs text-steampunk-textMuted">
          <summary className="cursor-pointer">What went wrong</summary>
          <pre className="mt-2 font-mono whitespace-pre-wrap">{errorText(this.state.error)}</pre>
        </details>
        <button
          type="button"
          onClick={this.props.onBackToDashboard}
          className="rounded border border-steampunk-brass px-4 py-2 text-sm text-steampunk-brass hover:bg-steampunk-card"
        >
          Back to the Game Library
        </button>
      </div>
    );
  }
}
