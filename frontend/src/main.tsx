// Entry of the application module: draws the root into the page's "root" element.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { AppRoot } from "./components/AppRoot";
import "./styles/index.css";

const container = document.getElementById("root");
if (container) {
  createRoot(container).render(
    <StrictMode>
      <AppRoot />
    </StrictMode>,
  );
}
