// Trainer records that the browser tests store as the player's own library.

/** The player's trainer for steam.exe, a game that runs in the simulator's process list. */
export function steamToolsTrainer(cheats: unknown[]) {
  return {
    id: "steam_tools",
    title: "Steam Tools",
    executable: "steam.exe",
    version: "2.1",
    author: "me",
    cover_url: "",
    cheats,
  };
}
