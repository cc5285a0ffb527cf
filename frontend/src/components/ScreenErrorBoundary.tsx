// Catches a rendering error of the shown screen and offers the way back instead of a blank window.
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
        <pre className="max-w-2xl font-mono text-xs whitespace-pre-wrap text-steampunk-textMuted">
          {errorText(this.state.error)}
        </pre>
        <button
          type="button"
          onClick={this.props.onBackToDashboard}
          className="rounded border border-steampunk-brass px-4 py-2 text-sm text-steampunk-brass hover:bg-steampunk-card"
        >
          Back to Dashboard
        </button>
      </div>
    );
  }
}
