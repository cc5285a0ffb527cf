// Entry of the application module: draws the root into the page's "root" element.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { AppRoot } from "./components/AppRoot";
import { preventPageFileDrops } from "./lib/pageDrops";
import { markHiddenPage } from "./lib/pageVisibility";
import "./styles/index.css";

preventPageFileDrops(window);
markHiddenPage(document);

const container = document.getElementById("root");
if (container) {
  createRoot(container).render(
    <StrictMode>
      <AppRoot />
    </StrictMode>,
  );
}
